#include "search/walk/DirWalker.h"

#include "components/files/paths/FileNames.h"
#include "search/walk/FileSystems.h"
#include "search/walk/WalkHandOver.h"
#include "search/walk/WalkOpen.h"
#include "search/walk/WalkState.h"

#include <QByteArray>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <pthread.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

namespace walk {

namespace {

constexpr size_t kReadBuffer = 64 * 1024;
// The most folders a worker keeps in its hand. Those of a worker inside a read that takes long
// (a share, a cold disk) wait for it, when the other workers may have nothing left to read.
constexpr size_t kHandMost = 16;
// How long the walker's end waits for its workers to leave before it lets them go.
constexpr auto kLeaveGrace = std::chrono::milliseconds(20);

// A name's text, made only for what needs it: plain ASCII needs no decoding.
QString textOf(std::string_view bytes) {
    return FileNames::fromBytes(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
}

// The path of a folder's entry: a plain ASCII name widened straight into it.
QString pathOf(const QString& folder, std::string_view name) {
    if (!FileNames::isAscii(QByteArrayView(name.data(), qsizetype(name.size()))))
        return FileNames::join(folder, textOf(name));
    const bool slash = !folder.endsWith(u'/');
    QString path(folder.size() + (slash ? 1 : 0) + qsizetype(name.size()), Qt::Uninitialized);
    QChar* out = std::copy(folder.cbegin(), folder.cend(), path.data());
    if (slash)
        *out++ = u'/';
    for (const char c : name)
        *out++ = QLatin1Char(c);
    return path;
}

bool fitsPattern(const State& s, const char* name) {
    return s.pattern.empty() || fnmatch(s.pattern.c_str(), name, FNM_CASEFOLD) == 0;
}

// What one folder's entries come to. A worker keeps one for all its folders, so that what it
// has grown to is not allocated anew for each.
struct Listing {
    std::vector<Folder> subfolders;
    Batch batch;
    std::string lastPassedName;
    int readError = 0; // of a read that failed part-way

    // For the next folder (its subfolders have been taken).
    void reset() {
        subfolders.clear();
        batch = {};
        lastPassedName.clear();
        readError = 0;
    }
};

// Sorts one entry of `folder` into the listing.
void takeEntry(State& s, const std::shared_ptr<OpenFolder>& open, const Folder& folder,
               const struct dirent64* d, Listing& listing) {
    const char* rawName = d->d_name;
    const std::string_view bytes(rawName);
    bool isDirectory = false;
    unsigned char type = d->d_type;
    if (type == DT_UNKNOWN) {
        struct stat st {};
        if (::fstatat(open->fd, rawName, &st, AT_SYMLINK_NOFOLLOW) != 0)
            return; // gone since the folder was read
        type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISLNK(st.st_mode) ? DT_LNK : DT_REG;
    }
    // What a link points at; read for a link only, and for a raised file when asked. Only a read
    // fills it: cleared for each of a million entries, it showed in the walk's time.
    struct stat target;
    bool targetRead = false;
    if (type == DT_DIR) {
        isDirectory = true;
        listing.subfolders.push_back(
            {open, std::string(bytes), d->d_ino, pathOf(folder.text, bytes)});
    } else if (type == DT_LNK) {
        // Reported as what it points at, never walked into.
        targetRead = ::fstatat(open->fd, rawName, &target, 0) == 0;
        isDirectory = targetRead && S_ISDIR(target.st_mode);
    }
    if (!fitsPattern(s, rawName))
        return;

    // The text is only made for what needs it: most entries are passed over by the screen.
    const bool ascii = FileNames::isAscii(bytes);
    const QString name = ascii ? QString() : textOf(bytes);
    const int namesake = s.screen ? s.screen->find(bytes, name) : -1;
    if (!s.screen || namesake >= 0) {
        Entry entry{
            folder.text, ascii ? textOf(bytes) : name, isDirectory, {std::nullopt, namesake}};
        if (s.fileDetails && !isDirectory) {
            if (type != DT_LNK)
                targetRead = ::fstatat(open->fd, rawName, &target, 0) == 0;
            if (targetRead)
                entry.facts.details = detailsOf(target);
        }
        listing.batch.raised.push_back(std::move(entry));
    } else {
        (isDirectory ? listing.batch.passedFolders : listing.batch.passedFiles) += 1;
        listing.batch.lastPassedIsDirectory = isDirectory;
        listing.lastPassedName.assign(bytes);
    }
}

// Reads one open folder: its entries go to the listing's batch, the folders below it to its
// subfolders.
void readFolder(State& s, const std::shared_ptr<OpenFolder>& open, const Folder& folder,
                std::vector<char>& buffer, Listing& listing, ReadClock& clock) {
    while (!s.stop.load(std::memory_order_relaxed)) {
        clock.store(nowNs(), std::memory_order_relaxed);
        const ssize_t got = ::getdents64(open->fd, buffer.data(), buffer.size());
        clock.store(0, std::memory_order_relaxed);
        if (got < 0)
            listing.readError = errno;
        if (got <= 0)
            break;
        bool end = false;
        for (ssize_t offset = 0; offset < got;) {
            const auto* d = reinterpret_cast<const struct dirent64*>(buffer.data() + offset);
            offset += d->d_reclen;
            end = offset == got && open->marksEnd && qint64(d->d_off) == kListingEnd;
            const char* rawName = d->d_name;
            if (rawName[0] == '.' &&
                (rawName[1] == '\0' || (rawName[1] == '.' && rawName[2] == '\0')))
                continue;
            takeEntry(s, open, folder, d, listing);
        }
        if (end)
            break;
    }
}

} // namespace

void leave(State& s) {
    bool last = false;
    {
        std::lock_guard lock(s.exitMutex);
        last = --s.running == 0;
    }
    s.exitCv.notify_all();
    if (last)
        s.postEnd();
}

void arrive(State& s) {
    std::lock_guard lock(s.exitMutex);
    ++s.running;
}

namespace {

// Takes the older half of another worker's hand, the first of it to read now and the rest into
// its own; false when every hand is empty. So a worker inside a long read (a cold disk) does not
// keep its folders from one that comes for work, as the workers added while reads block do.
bool steal(State& s, int index, Folder& folder) {
    std::vector<Folder> taken;
    for (int i = 1; i < s.maxWorkers && taken.empty(); ++i) {
        Hand& other = s.hands[size_t((index + i) % s.maxWorkers)];
        if (other.count.load(std::memory_order_relaxed) == 0)
            continue;
        std::lock_guard lock(other.mutex);
        const size_t half = (other.folders.size() + 1) / 2;
        if (half == 0 || s.stop.load())
            continue;
        const auto first = other.folders.begin();
        taken.assign(std::make_move_iterator(first), std::make_move_iterator(first + half));
        other.folders.erase(first, first + qsizetype(half));
        other.count.store(qsizetype(other.folders.size()), std::memory_order_relaxed);
    }
    if (taken.empty())
        return false;
    folder = std::move(taken.back());
    taken.pop_back();
    Hand& mine = s.hands[size_t(index)];
    std::lock_guard lock(mine.mutex);
    if (!s.stop.load())
        mine.folders.insert(mine.folders.begin(), std::make_move_iterator(taken.begin()),
                            std::make_move_iterator(taken.end()));
    mine.count.store(qsizetype(mine.folders.size()), std::memory_order_relaxed);
    return true;
}

// The worker's next folder when its hand is empty: from the shared stack, else from another
// worker's hand, else it waits for the stack; false when there is none left, or the walk stops.
// What the worker holds is handed over before it looks. It is counted busy while it looks, so
// that a folder taken from a hand is never outside the count that tells the walk's end.
bool takeFolder(State& s, int index, Held& held, Folder& folder, bool wasBusy) {
    const auto fromStack = [&] {
        folder = std::move(s.work.back());
        s.work.pop_back();
        return true;
    };
    {
        std::lock_guard lock(s.workMutex);
        s.busy += wasBusy ? 0 : 1;
        if (!s.stop.load() && !s.work.empty())
            return fromStack();
    }
    held.handOver();
    if (!s.stop.load() && steal(s, index, folder))
        return true;
    bool done = false;
    {
        std::unique_lock lock(s.workMutex);
        if (!s.stop.load() && !s.work.empty())
            return fromStack();
        done = --s.busy == 0;
        if (!done) {
            s.idle.fetch_add(1, std::memory_order_relaxed);
            s.workCv.wait(lock, [&] { return s.stop.load() || !s.work.empty() || s.busy == 0; });
            s.idle.fetch_sub(1, std::memory_order_relaxed);
            if (s.stop.load() || s.work.empty())
                return false;
            ++s.busy;
            return fromStack();
        }
        s.walkDone = true;
    }
    s.workCv.notify_all();
    s.growCv.notify_all();
    return false;
}

// Once workers have joined the first ones (the storage makes them wait: a cold disk, a share),
// reads in flight count and a lock does not.
bool storageWaits(const State& s) {
    return s.firstWorkers < s.maxWorkers &&
           s.threadIds[size_t(s.firstWorkers)].load(std::memory_order_relaxed) != 0;
}

// The folders found in the one just read go to the worker's hand; the oldest half of it to the
// shared stack while other workers wait for work, and all but the last kHandMost always; all of
// it where the storage makes the workers wait, and on storage read by round trips.
void keepFolders(State& s, Hand& hand, std::vector<Folder>& found) {
    std::vector<Folder> given;
    {
        std::lock_guard lock(hand.mutex);
        if (s.stop.load())
            return found.clear();
        hand.folders.insert(hand.folders.end(), std::make_move_iterator(found.begin()),
                            std::make_move_iterator(found.end()));
        found.clear();
        const size_t held = hand.folders.size();
        size_t give = s.idle.load(std::memory_order_relaxed) > 0 ? held / 2 : 0;
        const bool shared = s.open.roundTrips.load(std::memory_order_relaxed) || storageWaits(s);
        const size_t most = shared ? 0 : kHandMost;
        give = std::max(give, held > most ? held - most : 0);
        if (give > 0) {
            const auto first = hand.folders.begin();
            given.assign(std::make_move_iterator(first), std::make_move_iterator(first + give));
            hand.folders.erase(first, first + qsizetype(give));
        }
        hand.count.store(qsizetype(hand.folders.size()), std::memory_order_relaxed);
    }
    if (given.empty())
        return;
    {
        std::lock_guard lock(s.workMutex);
        if (!s.stop.load())
            s.work.insert(s.work.end(), std::make_move_iterator(given.begin()),
                          std::make_move_iterator(given.end()));
    }
    given.size() > 1 ? s.workCv.notify_all() : s.workCv.notify_one();
}

// The worker's next folder from its own hand; false when it is empty, or the walk stops (which
// lets go of those it still has).
bool nextOwn(State& s, Hand& hand, Folder& folder) {
    std::lock_guard lock(hand.mutex);
    if (s.stop.load())
        hand.folders.clear();
    if (hand.folders.empty())
        return false;
    folder = std::move(hand.folders.back());
    hand.folders.pop_back();
    hand.count.store(qsizetype(hand.folders.size()), std::memory_order_relaxed);
    return true;
}

} // namespace

void runWorker(const std::shared_ptr<State>& shared, int index) {
    State& s = *shared;
    // The window's thread comes first when both want a core; the walk keeps its share.
    const sched_param batch{};
    ::pthread_setschedparam(::pthread_self(), SCHED_BATCH, &batch);
    ReadClock& clock = s.clocks[size_t(index)];
    s.threadIds[size_t(index)].store(::gettid(), std::memory_order_relaxed);
    std::vector<char> buffer(kReadBuffer);
    Hand& hand = s.hands[size_t(index)];
    Held held(s, hand.gathered);
    Folder folder;
    Listing listing;
    for (bool have = takeFolder(s, index, held, folder, false); have;) {
        listing.reset();
        int openError = 0;
        const std::shared_ptr<OpenFolder> open = folder.parent
                                                     ? openChild(s.open, folder, clock, openError)
                                                     : openRoot(s.open, clock, openError);
        // Storage read by round trips is read by every worker the walk may have, called once
        // the folders listed here are handed out to those already there.
        const bool callCrew = open && s.open.roundTrips.load(std::memory_order_relaxed) &&
                              !s.fullCrew.load(std::memory_order_relaxed) &&
                              !s.fullCrew.exchange(true);
        if (open)
            readFolder(s, open, folder, buffer, listing, clock);
        if (const int error = open ? listing.readError : openError)
            listing.batch.skipped.add(folder.text, error);
        folder.parent.reset();
        if (open && !listing.subfolders.empty())
            holdForSubfolders(s.open, *open, folder.text);
        held.add(std::move(listing.batch), folder.text, listing.lastPassedName);

        keepFolders(s, hand, listing.subfolders);
        if (callCrew && !s.stop.load())
            startWorkers(shared, s.maxWorkers);
        have = nextOwn(s, hand, folder) || takeFolder(s, index, held, folder, true);
    }
    held.handOver();
    leave(s);
}

DirWalker::DirWalker(const QString& root, const QString& pattern,
                     std::shared_ptr<const NameScreen> screen, int threads, QObject* parent)
    : QObject(parent)
    , m_state(std::make_shared<State>(this))
    , m_threads(std::max(0, threads)) {
    m_state->rootText = root;
    m_state->open.rootBytes = FileNames::toBytes(root);
    // "*.*" and "*" are every entry, also one without a dot.
    if (pattern != QLatin1String("*.*") && pattern != QLatin1String("*") && !pattern.isEmpty())
        m_state->pattern = FileNames::toBytes(pattern).toStdString();
    m_state->screen = std::move(screen);
}

DirWalker::~DirWalker() {
    stop();
    State& s = *m_state;
    {
        std::lock_guard lock(s.walkerMutex);
        s.walker = nullptr;
    }
    // Once stopped, no worker is started any more; one being started is waited for. The grower
    // never waits for the storage.
    { std::lock_guard starting(s.startMutex); }
    if (s.grower.joinable())
        s.grower.join();
    bool left = false;
    {
        std::unique_lock lock(s.exitMutex);
        left = s.exitCv.wait_for(lock, kLeaveGrace, [&] { return s.running == 0; });
    }
    // A worker stuck in a read must not hold up the program's end: it is let go, and the
    // last one to leave frees the state.
    for (int i = 0; s.threads && i < s.maxWorkers; ++i) {
        std::jthread& thread = s.threads[size_t(i)];
        if (thread.joinable())
            left ? thread.join() : thread.detach();
    }
    restoreDescriptorLimit(s.open.softLimit.exchange(0));
}

void DirWalker::setBeforeOpen(OpenHook hook) {
    if (!m_started)
        m_state->open.beforeOpen = std::move(hook);
}

void DirWalker::setFileDetails(bool read) {
    if (!m_started)
        m_state->fileDetails = read;
}

void DirWalker::setFileSystemType(TypeOf typeOf) {
    if (!m_started)
        m_state->open.typeOf = std::move(typeOf);
}

void DirWalker::setHeldFolders(int most) {
    if (!m_started)
        m_heldFolders = std::max(0, most);
}

void DirWalker::start() {
    if (m_started)
        return;
    m_started = true;
    State& s = *m_state;
    // Counted as running while it starts threads, so that a quick first worker cannot tell the
    // end before the others have begun.
    arrive(s);
    if (s.open.rootBytes.isEmpty()) {
        leave(s);
        return;
    }
    const int free = descriptorsFree();
    s.open.keptBudget = m_heldFolders >= 0 ? m_heldFolders : std::max(8, free / 4);
    const int most = mostWorkers(free);
    const int first = m_threads > 0 ? m_threads : std::min(coreCount(), most);
    s.maxWorkers = m_threads > 0 ? m_threads : std::max(first, most);
    s.firstWorkers = first;
    s.clocks = std::make_unique<ReadClock[]>(size_t(s.maxWorkers));
    s.threadIds = std::make_unique<std::atomic<pid_t>[]>(size_t(s.maxWorkers));
    s.threads = std::make_unique<std::jthread[]>(size_t(s.maxWorkers));
    s.hands = std::make_unique<Hand[]>(size_t(s.maxWorkers));
    {
        std::lock_guard lock(s.workMutex);
        s.work.push_back({nullptr, {}, 0, s.rootText});
    }
    // With no worker at all nothing can be walked, and the end is told at once.
    if (startWorkers(m_state, first) > 0 && s.maxWorkers > first) {
        arrive(s);
        try {
            s.grower = std::jthread(runGrower, m_state);
        } catch (const std::system_error&) {
            leave(s); // the walk goes on with the workers it has
        }
    }
    leave(s);
}

void DirWalker::stop() {
    State& s = *m_state;
    s.stop.store(true);
    std::vector<Folder> waiting;
    {
        // Taking each lock once makes sure no worker is between its check and its wait. The
        // folders still waiting let their parents' descriptors go.
        std::lock_guard lock(s.workMutex);
        waiting.swap(s.work);
    }
    for (int i = 0; s.hands && i < s.maxWorkers; ++i) {
        Hand& hand = s.hands[size_t(i)];
        {
            std::lock_guard lock(hand.mutex);
            waiting.insert(waiting.end(), std::make_move_iterator(hand.folders.begin()),
                           std::make_move_iterator(hand.folders.end()));
            hand.folders.clear();
        }
        // What was met and not handed over goes with the stop.
        std::lock_guard lock(hand.gathered.mutex);
        hand.gathered.batch = {};
        hand.gathered.lastPassedName.clear();
    }
    s.workCv.notify_all();
    s.growCv.notify_all();
    { std::lock_guard lock(s.outMutex); }
    s.roomCv.notify_all();
}

bool DirWalker::waitForWorkers(int ms) {
    State& s = *m_state;
    std::unique_lock lock(s.exitMutex);
    return s.exitCv.wait_for(lock, std::chrono::milliseconds(ms), [&] { return s.running == 0; });
}

void DirWalker::deliver() {
    QList<Batch> batches;
    const qint64 raised = takeDelivery(*m_state, batches);
    if (batches.isEmpty())
        return;
    const std::shared_ptr<const void> room = roomFor(m_state, raised);
    for (Batch& batch : batches)
        batch.room = room;
    emit handedOver(batches);
}

void DirWalker::end() {
    deliver();
    int workers = 0;
    {
        std::lock_guard lock(m_state->workMutex);
        workers = m_state->workers;
    }
    emit ended(workers);
}

} // namespace walk
