#include "search/walk/DirWalker.h"

#include "components/base/FileNames.h"

#include <QByteArray>
#include <QFile>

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

struct Folder {
    std::string bytes;
    QString text;
    bool isRoot = false;
};

std::string joinBytes(const std::string& folder, std::string_view name) {
    std::string path;
    path.reserve(folder.size() + 1 + name.size());
    path = folder;
    if (path.empty() || path.back() != '/')
        path += '/';
    path += name;
    return path;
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
    m_folded.reserve(static_cast<size_t>(names.size()));
    for (const QString& name : names)
        m_folded.insert(FileNames::foldName(name).toStdString());
}

bool NameScreen::admits(std::string_view bytes, const QString& name) const {
    if (FileNames::isAscii(bytes)) {
        // Plain ASCII folds to ASCII lower case; no string needs to be built for it.
        char lowered[256];
        if (bytes.size() > sizeof lowered)
            return false;
        for (size_t i = 0; i < bytes.size(); ++i) {
            const char c = bytes[i];
            lowered[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        }
        return m_folded.find(std::string_view(lowered, bytes.size())) != m_folded.end();
    }
    return m_folded.find(std::string_view(FileNames::foldName(name).toStdString())) !=
           m_folded.end();
}

struct DirWalker::State {
    Folder root;
    std::string pattern; // empty: every entry
    std::shared_ptr<const NameScreen> screen;
    std::atomic<bool> stop{false};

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

// Reads one folder: its entries go to `batch`, the folders below it to `subfolders`.
void readFolder(State& s, const Folder& folder, std::vector<char>& buffer,
                std::vector<Folder>& subfolders, Batch& batch) {
    // O_NOFOLLOW: a folder that became a symbolic link since its parent was read is not entered.
    const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (folder.isRoot ? 0 : O_NOFOLLOW);
    const int fd = ::open(folder.bytes.c_str(), flags);
    if (fd < 0)
        return;

    std::string lastPassedName;
    bool lastPassedAscii = true;

    while (!s.stop.load(std::memory_order_relaxed)) {
        const ssize_t got = ::getdents64(fd, buffer.data(), buffer.size());
        if (got <= 0)
            break;
        for (ssize_t offset = 0; offset < got;) {
            const auto* d = reinterpret_cast<const struct dirent64*>(buffer.data() + offset);
            offset += d->d_reclen;
            const char* rawName = d->d_name;
            if (rawName[0] == '.' &&
                (rawName[1] == '\0' || (rawName[1] == '.' && rawName[2] == '\0')))
                continue;
            const std::string_view bytes(rawName);

            // The name as text, skipped when it would not lead back to the same bytes. Plain
            // ASCII always does; its text is only made for what needs it (most entries do not).
            const bool ascii = FileNames::isAscii(bytes);
            QString decoded;
            if (!ascii) {
                const QByteArray raw =
                    QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
                decoded = QFile::decodeName(raw);
                if (QFile::encodeName(decoded) != raw)
                    continue;
            }
            auto name = [&] {
                return ascii
                           ? QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()))
                           : decoded;
            };

            bool isDirectory = false;
            bool walkInto = false;
            unsigned char type = d->d_type;
            if (type == DT_UNKNOWN) {
                struct stat st {};
                if (::fstatat(fd, rawName, &st, AT_SYMLINK_NOFOLLOW) != 0)
                    continue; // gone since the folder was read
                type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISLNK(st.st_mode) ? DT_LNK : DT_REG;
            }
            if (type == DT_DIR) {
                isDirectory = true;
                walkInto = true;
            } else if (type == DT_LNK) {
                // Reported as what it points at, never walked into.
                struct stat st {};
                isDirectory = ::fstatat(fd, rawName, &st, 0) == 0 && S_ISDIR(st.st_mode);
            }

            if (walkInto)
                subfolders.push_back(
                    {joinBytes(folder.bytes, bytes), FileNames::join(folder.text, name())});
            if (!fitsPattern(s, rawName))
                continue;

            if (!s.screen || s.screen->admits(bytes, decoded)) {
                batch.raised.push_back({folder.text, name(), isDirectory});
            } else {
                (isDirectory ? batch.passedFolders : batch.passedFiles) += 1;
                batch.lastPassedIsDirectory = isDirectory;
                lastPassedName.assign(bytes);
                lastPassedAscii = ascii;
            }
        }
    }
    ::close(fd);

    if (!lastPassedName.empty()) {
        const QString name =
            lastPassedAscii ? QString::fromLatin1(lastPassedName.data(),
                                                  static_cast<qsizetype>(lastPassedName.size()))
                            : QFile::decodeName(QByteArray::fromStdString(lastPassedName));
        batch.lastPassedPath = FileNames::join(folder.text, name);
    }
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

        std::vector<Folder> subfolders;
        Batch batch;
        readFolder(*s, folder, buffer, subfolders, batch);
        handOver(*s, std::move(batch));

        bool done = false;
        {
            std::lock_guard lock(s->workMutex);
            for (Folder& sub : subfolders)
                s->work.push_back(std::move(sub));
            --s->busy;
            done = s->busy == 0 && s->work.empty();
            if (done)
                s->walkDone = true;
        }
        if (done || subfolders.size() > 1)
            s->workCv.notify_all();
        else if (!subfolders.empty())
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
    m_state->root = {QFile::encodeName(root).toStdString(), root, true};
    // "*.*" and "*" are every entry, also one without a dot.
    if (pattern != QLatin1String("*.*") && pattern != QLatin1String("*") && !pattern.isEmpty())
        m_state->pattern = QFile::encodeName(pattern).toStdString();
    m_state->screen = std::move(screen);
}

DirWalker::~DirWalker() {
    stop();
}

void DirWalker::start() {
    if (m_started)
        return;
    m_started = true;
    State& s = *m_state;
    if (s.root.bytes.empty()) {
        s.walkDone = true;
        return;
    }
    s.work.push_back(s.root);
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
    // Taking each lock once makes sure no worker is between its check and its wait.
    { std::lock_guard lock(s.workMutex); }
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
