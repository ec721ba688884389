#include "search/walk/DirWalker.h"

#include "components/base/FileNames.h"
#include "components/base/LongPaths.h"
#include "search/walk/FileSystems.h"

#include <QByteArray>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

namespace walk {

namespace {

// A stalled consumer must not let the queue of raised entries eat the memory.
constexpr qint64 kMaxPendingRaised = 1 << 16;
// Batches that go to the owner are merged up to this many raised entries, so that a tree of
// small folders does not become a queue of tiny allocations.
constexpr size_t kMergeRaised = 4096;
constexpr size_t kReadBuffer = 64 * 1024;

// A folder and the folders above it, by identity: the walk never enters one of its own ancestors.
struct Lineage {
    dev_t device = 0;
    ino_t inode = 0;
    std::shared_ptr<const Lineage> up;
};

// A folder held open while folders listed in it still wait to be opened through it. The last of
// them to be opened lets it go, so the stack, depth first, keeps few descriptors open.
struct OpenFolder final {
    OpenFolder(int fd, const struct stat& st, bool listsInodes, std::shared_ptr<const Lineage> up)
        : fd(fd)
        , device(st.st_dev)
        , listsInodes(listsInodes)
        , lineage(std::make_shared<const Lineage>(Lineage{st.st_dev, st.st_ino, std::move(up)})) {}
    ~OpenFolder() { ::close(fd); }
    Q_DISABLE_COPY_MOVE(OpenFolder)

    const int fd;
    const dev_t device;
    const bool listsInodes; // its listing's inode numbers are its entries' (listsInodeNumbers)
    const std::shared_ptr<const Lineage> lineage;
};

// A folder still to read: the root (no parent), or an entry of an open folder with the inode
// number its listing gave.
struct Folder {
    std::shared_ptr<OpenFolder> parent;
    std::string name;
    ino_t listedInode = 0;
    QString text; // its full path
};

bool isOwnAncestor(const Lineage* lineage, const struct stat& st) {
    for (; lineage != nullptr; lineage = lineage->up.get()) {
        if (lineage->device == st.st_dev && lineage->inode == st.st_ino)
            return true;
    }
    return false;
}

// A name's text, made only for what needs it: plain ASCII needs no decoding.
QString textOf(std::string_view bytes) {
    return FileNames::fromBytes(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
}

} // namespace

int coreCount() {
    // The cores this process may run on, which a container or taskset may hold below the
    // machine's.
    cpu_set_t cores;
    CPU_ZERO(&cores);
    if (::sched_getaffinity(0, sizeof cores, &cores) == 0 && CPU_COUNT(&cores) > 0)
        return CPU_COUNT(&cores);
    return int(std::max(1u, std::thread::hardware_concurrency()));
}

NameScreen::NameScreen(const QStringList& names) {
    m_keys.reserve(static_cast<size_t>(names.size()));
    for (const QString& name : names) {
        const int next = int(m_keys.size());
        m_keys.try_emplace(FileNames::toBytes(FileNames::namesakeKey(name)).toStdString(), next);
    }
}

int NameScreen::find(std::string_view bytes, const QString& name) const {
    if (FileNames::isAscii(bytes)) {
        // Plain ASCII folds to ASCII lower case; no string needs to be built for it.
        char lowered[256];
        if (bytes.size() > sizeof lowered)
            return -1;
        for (size_t i = 0; i < bytes.size(); ++i) {
            const char c = bytes[i];
            lowered[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        }
        const auto it = m_keys.find(std::string_view(lowered, bytes.size()));
        return it == m_keys.end() ? -1 : it->second;
    }
    const QByteArray key = FileNames::toBytes(FileNames::namesakeKey(name));
    const auto it = m_keys.find(std::string_view(key.constData(), size_t(key.size())));
    return it == m_keys.end() ? -1 : it->second;
}

struct DirWalker::State {
    QString rootText;
    QByteArray rootBytes;
    std::string pattern; // empty: every entry
    std::shared_ptr<const NameScreen> screen;
    OpenHook beforeOpen;
    bool fileDetails = false;
    std::atomic<bool> stop{false};
    // The root lies inside a pseudo file system: the user asked for what it holds.
    std::atomic<bool> insidePseudo{false};
    // The soft descriptor limit before the walk raised it; 0 while it has not.
    std::atomic<rlim_t> softLimit{0};

    std::mutex workMutex;
    std::condition_variable workCv;
    std::vector<Folder> work; // a stack: depth first keeps the frontier small
    int busy = 0;
    bool walkDone = false;

    mutable std::mutex outMutex;
    std::condition_variable roomCv;
    std::deque<Batch> out;
    qint64 pendingRaised = 0;

    std::mutex exitMutex;
    std::condition_variable exitCv;
    int running = 0;
};

namespace {

using State = DirWalker::State;

bool fitsPattern(const State& s, const char* name) {
    return s.pattern.empty() || fnmatch(s.pattern.c_str(), name, FNM_CASEFOLD) == 0;
}

void handOver(State& s, Batch&& batch) {
    if (batch.raised.empty() && batch.passedFiles == 0 && batch.passedFolders == 0)
        return;
    std::unique_lock lock(s.outMutex);
    s.roomCv.wait(lock, [&] { return s.stop.load() || s.pendingRaised < kMaxPendingRaised; });
    if (s.stop.load())
        return;
    s.pendingRaised += static_cast<qint64>(batch.raised.size());
    if (!s.out.empty() && s.out.back().raised.size() + batch.raised.size() <= kMergeRaised) {
        Batch& last = s.out.back();
        last.raised.insert(last.raised.end(), std::make_move_iterator(batch.raised.begin()),
                           std::make_move_iterator(batch.raised.end()));
        last.passedFiles += batch.passedFiles;
        last.passedFolders += batch.passedFolders;
        if (batch.passedFiles + batch.passedFolders > 0) {
            last.lastPassedPath = std::move(batch.lastPassedPath);
            last.lastPassedIsDirectory = batch.lastPassedIsDirectory;
        }
        return;
    }
    s.out.push_back(std::move(batch));
}

std::shared_ptr<OpenFolder> openRoot(State& s) {
    const int fd = LongPaths::openFolder(s.rootBytes, O_RDONLY);
    if (fd < 0)
        return {};
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return {};
    }
    s.insidePseudo = isPseudoFileSystem(fd, st.st_dev);
    return std::make_shared<OpenFolder>(fd, st, listsInodeNumbers(fd), nullptr);
}

int openBelow(State& s, int parentFd, const char* name) {
    const int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    int fd = ::openat(parentFd, name, flags);
    // A deep tree may hold a descriptor per level; the hard limit gives the room it needs, for as
    // long as the walk lasts.
    if (fd < 0 && errno == EMFILE) {
        if (const rlim_t soft = raiseDescriptorLimit()) {
            rlim_t none = 0;
            s.softLimit.compare_exchange_strong(none, soft);
        }
        fd = ::openat(parentFd, name, flags);
    }
    return fd;
}

// Where the listing cannot name the folder: opens it and checks it against the parent's entry as
// looked up just before. -1 when it is not that folder (or no folder).
int openAsLookedUp(State& s, const OpenFolder& parent, const Folder& folder, struct stat& st) {
    const char* name = folder.name.c_str();
    struct stat looked {};
    if (::fstatat(parent.fd, name, &looked, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(looked.st_mode))
        return -1;
    if (s.beforeOpen)
        s.beforeOpen(DirWalker::OpenStep::LookedUp, folder.text);
    const int fd = openBelow(s, parent.fd, name);
    if (fd >= 0 &&
        (::fstat(fd, &st) != 0 || st.st_dev != looked.st_dev || st.st_ino != looked.st_ino)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Opens a folder below the root through its parent and checks that it is the folder the parent
// listed: by the listing's inode number where the file system gives true ones; else, and at
// mount points (where the listing names the folder the mount covers), against the parent's entry
// looked up just before the open. Nothing when it is not to be walked. The parent is let go once
// the folder is open.
std::shared_ptr<OpenFolder> openChild(State& s, Folder& folder) {
    const OpenFolder& parent = *folder.parent;
    if (s.beforeOpen)
        s.beforeOpen(DirWalker::OpenStep::Listed, folder.text);
    struct stat st {};
    int fd = -1;
    if (parent.listsInodes) {
        fd = openBelow(s, parent.fd, folder.name.c_str());
        if (fd < 0)
            return {};
        const bool listed =
            ::fstat(fd, &st) == 0 && st.st_dev == parent.device && st.st_ino == folder.listedInode;
        if (!listed) {
            // Another device, or a bind mount of the same, is a mount point; any other folder
            // of another inode is not the one listed.
            const bool mountPoint = st.st_dev != parent.device || isMountRoot(fd);
            ::close(fd);
            fd = mountPoint ? openAsLookedUp(s, parent, folder, st) : -1;
        }
    } else {
        fd = openAsLookedUp(s, parent, folder, st);
    }
    if (fd < 0)
        return {};
    const bool sameDevice = st.st_dev == parent.device;
    if (isOwnAncestor(parent.lineage.get(), st) ||
        (!sameDevice && !s.insidePseudo && isPseudoFileSystem(fd, st.st_dev))) {
        ::close(fd);
        return {};
    }
    auto opened = std::make_shared<OpenFolder>(
        fd, st, sameDevice ? parent.listsInodes : listsInodeNumbers(fd), parent.lineage);
    folder.parent.reset();
    return opened;
}

// What one folder's entries come to.
struct Listing {
    std::vector<Folder> subfolders;
    Batch batch;
    std::string lastPassedName;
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
    // What a link points at; read for a link only, and for a raised file when asked.
    struct stat target {};
    bool targetRead = false;
    if (type == DT_DIR) {
        isDirectory = true;
        listing.subfolders.push_back(
            {open, std::string(bytes), d->d_ino, FileNames::join(folder.text, textOf(bytes))});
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
                std::vector<char>& buffer, Listing& listing) {
    while (!s.stop.load(std::memory_order_relaxed)) {
        const ssize_t got = ::getdents64(open->fd, buffer.data(), buffer.size());
        if (got <= 0)
            break;
        for (ssize_t offset = 0; offset < got;) {
            const auto* d = reinterpret_cast<const struct dirent64*>(buffer.data() + offset);
            offset += d->d_reclen;
            const char* rawName = d->d_name;
            if (rawName[0] == '.' &&
                (rawName[1] == '\0' || (rawName[1] == '.' && rawName[2] == '\0')))
                continue;
            takeEntry(s, open, folder, d, listing);
        }
    }
    if (!listing.lastPassedName.empty())
        listing.batch.lastPassedPath = FileNames::join(folder.text, textOf(listing.lastPassedName));
}

void runWorker(std::shared_ptr<State> s) {
    std::vector<char> buffer(kReadBuffer);
    for (;;) {
        Folder folder;
        {
            std::unique_lock lock(s->workMutex);
            s->workCv.wait(lock,
                           [&] { return s->stop.load() || !s->work.empty() || s->busy == 0; });
            if (s->stop.load() || s->work.empty())
                break;
            folder = std::move(s->work.back());
            s->work.pop_back();
            ++s->busy;
        }

        Listing listing;
        if (const std::shared_ptr<OpenFolder> open =
                folder.parent ? openChild(*s, folder) : openRoot(*s)) {
            readFolder(*s, open, folder, buffer, listing);
        }
        folder.parent.reset();
        handOver(*s, std::move(listing.batch));

        bool done = false;
        const size_t found = listing.subfolders.size();
        {
            std::lock_guard lock(s->workMutex);
            // A stopped walk keeps no folder waiting, nor the descriptors they hold.
            if (!s->stop.load()) {
                for (Folder& sub : listing.subfolders)
                    s->work.push_back(std::move(sub));
            }
            --s->busy;
            done = s->busy == 0 && s->work.empty();
            if (done)
                s->walkDone = true;
        }
        if (done || found > 1)
            s->workCv.notify_all();
        else if (found == 1)
            s->workCv.notify_one();
    }
    {
        std::lock_guard lock(s->exitMutex);
        --s->running;
    }
    s->exitCv.notify_all();
}

} // namespace

DirWalker::DirWalker(const QString& root, const QString& pattern,
                     std::shared_ptr<const NameScreen> screen, int threads)
    : m_state(std::make_shared<State>())
    , m_threads(threads > 0 ? threads : coreCount()) {
    m_state->rootText = root;
    m_state->rootBytes = FileNames::toBytes(root);
    // "*.*" and "*" are every entry, also one without a dot.
    if (pattern != QLatin1String("*.*") && pattern != QLatin1String("*") && !pattern.isEmpty())
        m_state->pattern = FileNames::toBytes(pattern).toStdString();
    m_state->screen = std::move(screen);
}

DirWalker::~DirWalker() {
    stop();
    restoreDescriptorLimit(m_state->softLimit.exchange(0));
}

void DirWalker::setBeforeOpen(OpenHook hook) {
    if (!m_started)
        m_state->beforeOpen = std::move(hook);
}

void DirWalker::setFileDetails(bool read) {
    if (!m_started)
        m_state->fileDetails = read;
}

void DirWalker::start() {
    if (m_started)
        return;
    m_started = true;
    State& s = *m_state;
    if (s.rootBytes.isEmpty()) {
        s.walkDone = true;
        return;
    }
    s.work.push_back({nullptr, {}, 0, s.rootText});
    for (int i = 0; i < m_threads; ++i) {
        {
            std::lock_guard lock(s.exitMutex);
            ++s.running;
        }
        try {
            std::thread(runWorker, m_state).detach();
        } catch (const std::system_error&) {
            std::lock_guard lock(s.exitMutex);
            --s.running;
            if (i == 0)
                s.walkDone = true; // no worker at all: nothing can be walked
            break;
        }
    }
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
    s.workCv.notify_all();
    { std::lock_guard lock(s.outMutex); }
    s.roomCv.notify_all();
}

bool DirWalker::waitForWorkers(int ms) {
    State& s = *m_state;
    std::unique_lock lock(s.exitMutex);
    return s.exitCv.wait_for(lock, std::chrono::milliseconds(ms), [&] { return s.running == 0; });
}

void DirWalker::take(std::deque<Batch>& out) {
    State& s = *m_state;
    {
        std::lock_guard lock(s.outMutex);
        if (s.out.empty())
            return;
        for (Batch& batch : s.out) {
            s.pendingRaised -= static_cast<qint64>(batch.raised.size());
            out.push_back(std::move(batch));
        }
        s.out.clear();
    }
    s.roomCv.notify_all();
}

bool DirWalker::finished() const {
    State& s = *m_state;
    bool done = false;
    {
        std::lock_guard lock(s.workMutex);
        done = s.walkDone;
    }
    if (!done)
        return false;
    std::lock_guard lock(s.outMutex);
    return s.out.empty();
}

} // namespace walk
