// A read-only passthrough FUSE file system that answers every request after a delay: a network
// share with that round trip, for bench_search's share figures.
//
//   delayfs SOURCE MOUNTPOINT [DELAY_US] [FUSE OPTIONS...]
//
// SOURCE is shown at MOUNTPOINT; each request is answered DELAY_US (default 2000) after the
// daemon took it in, however many are in flight, as a server that serves them all at once does:
// two threads take the requests and do the work at once, and one sends each answer when it is
// due. (A thread asleep per request instead made a herd of hundreds contend for the device's
// queue, and its own load set the pace.) The kernel keeps no entry or attribute of it between
// requests, so every run of a walk over it makes the same calls. SIGUSR1 prints the requests
// taken in since the last print, and the most that were in flight, as one line on standard output
// ("requests N in-flight-peak P in-flight F lookup ... readdir ..."), and starts the count anew.
//
// SOURCE is taken to be one file system (its inode numbers name its files).
#define FUSE_USE_VERSION 312
#include <fuse_lowlevel.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <queue>
#include <shared_mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

enum Op {
    Lookup,
    Getattr,
    Readlink,
    Opendir,
    Readdir,
    Releasedir,
    Open,
    Read,
    Release,
    Statfs,
    Forget,
    OpCount
};
constexpr std::array<const char*, OpCount> kOpNames = {
    "lookup", "getattr", "readlink", "opendir", "readdir", "releasedir",
    "open",   "read",    "release",  "statfs",  "forget"};

// The requests since the last print; forgets are counted but never answered.
struct Counts {
    std::array<std::atomic<long long>, OpCount> ops{};
    std::atomic<int> inFlight{0};
    std::atomic<int> peak{0};

    void print() {
        long long total = 0;
        std::array<long long, OpCount> now{};
        for (size_t i = 0; i < OpCount; ++i) {
            now[i] = ops[i].exchange(0);
            total += i == Forget ? 0 : now[i];
        }
        const int flying = inFlight.load();
        std::printf("requests %lld in-flight-peak %d in-flight %d", total, peak.exchange(flying),
                    flying);
        for (size_t i = 0; i < OpCount; ++i)
            std::printf(" %s %lld", kOpNames[i], now[i]);
        std::printf("\n");
        std::fflush(stdout);
    }
};

Counts g_counts;
Clock::duration g_delay = std::chrono::microseconds(2000);

// The answers on their way, each sent when it is due, by one thread.
class Answers final {
public:
    void start() {
        m_thread = std::thread([this] { run(); });
    }
    void stop() {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_one();
        if (m_thread.joinable())
            m_thread.join();
    }
    // `send` is called once the request taken in at `taken` has waited the delay.
    void later(Clock::time_point taken, std::function<void()> send) {
        const int flying = g_counts.inFlight.fetch_add(1) + 1;
        for (int peak = g_counts.peak.load(); flying > peak;)
            g_counts.peak.compare_exchange_weak(peak, flying);
        bool first = false;
        {
            std::lock_guard lock(m_mutex);
            first = m_due.empty() || taken + g_delay < m_due.top().at;
            m_due.push({taken + g_delay, std::move(send)});
        }
        if (first)
            m_wake.notify_one();
    }

private:
    struct Due {
        Clock::time_point at;
        std::function<void()> send;
        bool operator>(const Due& other) const { return at > other.at; }
    };

    void run() {
        // Woken within microseconds of an answer's time, not the default 50.
        ::prctl(PR_SET_TIMERSLACK, 1UL);
        std::vector<std::function<void()>> ready;
        std::unique_lock lock(m_mutex);
        for (;;) {
            if (m_due.empty()) {
                if (m_stopping)
                    return;
                m_wake.wait(lock);
                continue;
            }
            const Clock::time_point now = Clock::now();
            while (!m_due.empty() && m_due.top().at <= now) {
                ready.push_back(std::move(const_cast<Due&>(m_due.top()).send));
                m_due.pop();
            }
            if (ready.empty()) {
                m_wake.wait_until(lock, m_due.top().at);
                continue;
            }
            lock.unlock();
            for (std::function<void()>& send : ready) {
                send();
                g_counts.inFlight.fetch_sub(1);
            }
            ready.clear();
            lock.lock();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::priority_queue<Due, std::vector<Due>, std::greater<>> m_due;
    bool m_stopping = false;
    std::thread m_thread;
};

Answers g_answers;

// The path of each inode the kernel has looked up; the root is FUSE's own number 1.
class Inodes final {
public:
    void setRoot(std::string path, ino_t ino) {
        m_rootIno = ino;
        m_paths[FUSE_ROOT_ID] = std::move(path);
    }
    fuse_ino_t idOf(ino_t ino) const { return ino == m_rootIno ? FUSE_ROOT_ID : ino + 1; }
    std::string pathOf(fuse_ino_t id) const {
        std::shared_lock lock(m_mutex);
        const auto it = m_paths.find(id);
        return it == m_paths.end() ? std::string() : it->second;
    }
    void note(fuse_ino_t id, const std::string& path) {
        std::lock_guard lock(m_mutex);
        m_paths.try_emplace(id, path);
    }

private:
    mutable std::shared_mutex m_mutex;
    std::unordered_map<fuse_ino_t, std::string> m_paths;
    ino_t m_rootIno = 0;
};

Inodes g_inodes;

// When the request in hand came: noted as its handler starts, on the thread that took it in.
thread_local Clock::time_point t_came;

template <auto handler> struct Timed;
template <typename... Args, void (*handler)(Args...)> struct Timed<handler> {
    static void call(Args... args) {
        t_came = Clock::now();
        handler(args...);
    }
};

// Counts the request and sends its answer when it is due.
void answer(Op op, std::function<void()> send) {
    g_counts.ops[op].fetch_add(1, std::memory_order_relaxed);
    g_answers.later(t_came, std::move(send));
}

void answerError(Op op, fuse_req_t req, int error) {
    answer(op, [req, error] { fuse_reply_err(req, error); });
}

void onInit(void*, fuse_conn_info* conn) {
    // Releases go to the daemon in the background: as many in flight as the walk makes.
    conn->max_background = 1024;
    conn->congestion_threshold = 768;
    conn->want &= ~FUSE_CAP_READDIRPLUS;
}

void onLookup(fuse_req_t req, fuse_ino_t parent, const char* name) {
    const std::string path = g_inodes.pathOf(parent) + "/" + name;
    fuse_entry_param e{};
    if (::lstat(path.c_str(), &e.attr) != 0)
        return answerError(Lookup, req, errno);
    e.ino = g_inodes.idOf(e.attr.st_ino);
    g_inodes.note(e.ino, path);
    answer(Lookup, [req, e] { fuse_reply_entry(req, &e); });
}

void onForget(fuse_req_t req, fuse_ino_t, uint64_t) {
    g_counts.ops[Forget].fetch_add(1, std::memory_order_relaxed);
    fuse_reply_none(req);
}

void onForgetMulti(fuse_req_t req, size_t count, fuse_forget_data*) {
    g_counts.ops[Forget].fetch_add(static_cast<long long>(count), std::memory_order_relaxed);
    fuse_reply_none(req);
}

void onGetattr(fuse_req_t req, fuse_ino_t ino, fuse_file_info*) {
    struct stat st {};
    if (::lstat(g_inodes.pathOf(ino).c_str(), &st) != 0)
        return answerError(Getattr, req, errno);
    answer(Getattr, [req, st] { fuse_reply_attr(req, &st, 0); });
}

void onReadlink(fuse_req_t req, fuse_ino_t ino) {
    std::string target(PATH_MAX, '\0');
    const ssize_t got = ::readlink(g_inodes.pathOf(ino).c_str(), target.data(), target.size() - 1);
    if (got < 0)
        return answerError(Readlink, req, errno);
    target.resize(size_t(got));
    answer(Readlink, [req, target] { fuse_reply_readlink(req, target.c_str()); });
}

void onOpendir(fuse_req_t req, fuse_ino_t ino, fuse_file_info* fi) {
    DIR* dir = ::opendir(g_inodes.pathOf(ino).c_str());
    if (dir == nullptr)
        return answerError(Opendir, req, errno);
    fuse_file_info opened = *fi;
    opened.fh = reinterpret_cast<uintptr_t>(dir);
    answer(Opendir, [req, opened] { fuse_reply_open(req, &opened); });
}

void onReaddir(fuse_req_t req, fuse_ino_t, size_t size, off_t offset, fuse_file_info* fi) {
    DIR* dir = reinterpret_cast<DIR*>(fi->fh);
    if (offset != ::telldir(dir))
        ::seekdir(dir, offset);
    std::vector<char> buffer(size);
    size_t used = 0;
    for (;;) {
        const long before = ::telldir(dir);
        const dirent* d = ::readdir(dir);
        if (d == nullptr)
            break;
        struct stat st {};
        st.st_ino = d->d_ino;
        st.st_mode = DTTOIF(d->d_type);
        const size_t need = fuse_add_direntry(req, buffer.data() + used, size - used, d->d_name,
                                              &st, ::telldir(dir));
        if (need > size - used) {
            ::seekdir(dir, before); // the next read starts with it
            break;
        }
        used += need;
    }
    buffer.resize(used);
    answer(Readdir, [req, buffer = std::move(buffer)] {
        fuse_reply_buf(req, buffer.data(), buffer.size());
    });
}

void onReleasedir(fuse_req_t req, fuse_ino_t, fuse_file_info* fi) {
    ::closedir(reinterpret_cast<DIR*>(fi->fh));
    answerError(Releasedir, req, 0);
}

void onOpen(fuse_req_t req, fuse_ino_t ino, fuse_file_info* fi) {
    if ((fi->flags & O_ACCMODE) != O_RDONLY)
        return answerError(Open, req, EROFS);
    const int fd = ::open(g_inodes.pathOf(ino).c_str(), fi->flags);
    if (fd < 0)
        return answerError(Open, req, errno);
    fuse_file_info opened = *fi;
    opened.fh = uint64_t(fd);
    answer(Open, [req, opened] { fuse_reply_open(req, &opened); });
}

void onRead(fuse_req_t req, fuse_ino_t, size_t size, off_t offset, fuse_file_info* fi) {
    std::vector<char> buffer(size);
    const ssize_t got = ::pread(int(fi->fh), buffer.data(), size, offset);
    if (got < 0)
        return answerError(Read, req, errno);
    buffer.resize(size_t(got));
    answer(Read, [req, buffer = std::move(buffer)] {
        fuse_reply_buf(req, buffer.data(), buffer.size());
    });
}

void onRelease(fuse_req_t req, fuse_ino_t, fuse_file_info* fi) {
    ::close(int(fi->fh));
    answerError(Release, req, 0);
}

void onStatfs(fuse_req_t req, fuse_ino_t ino) {
    struct statvfs st {};
    if (::statvfs(g_inodes.pathOf(ino).c_str(), &st) != 0)
        return answerError(Statfs, req, errno);
    answer(Statfs, [req, st] { fuse_reply_statfs(req, &st); });
}

// Prints the counts at each SIGUSR1, which every other thread keeps blocked.
void printCounts(const std::atomic<bool>& ending) {
    sigset_t usr1;
    sigemptyset(&usr1);
    sigaddset(&usr1, SIGUSR1);
    for (;;) {
        int signal = 0;
        if (::sigwait(&usr1, &signal) != 0 || ending.load())
            return;
        g_counts.print();
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s SOURCE MOUNTPOINT [DELAY_US] [FUSE OPTIONS...]\n", argv[0]);
        return 2;
    }
    char* real = ::realpath(argv[1], nullptr);
    struct stat root {};
    if (real == nullptr || ::stat(real, &root) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    g_inodes.setRoot(real, root.st_ino);
    std::free(real);
    int next = 3;
    if (argc > 3 && argv[3][0] != '-') {
        g_delay = std::chrono::microseconds(std::atol(argv[3]));
        next = 4;
    }

    // SIGUSR1 is blocked in every thread, for the printer to take; the others this thread and the
    // ones that take requests in (started by it later) take, so that the one that ends the loop
    // wakes it. The answers' thread and the printer take none.
    sigset_t signals;
    sigfillset(&signals);
    ::pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::atomic<bool> ending{false};
    std::thread printer(printCounts, std::cref(ending));
    g_answers.start();
    sigemptyset(&signals);
    sigaddset(&signals, SIGUSR1);
    ::pthread_sigmask(SIG_SETMASK, &signals, nullptr);

    fuse_lowlevel_ops ops{};
    ops.init = onInit;
    ops.lookup = Timed<onLookup>::call;
    ops.forget = onForget;
    ops.forget_multi = onForgetMulti;
    ops.getattr = Timed<onGetattr>::call;
    ops.readlink = Timed<onReadlink>::call;
    ops.opendir = Timed<onOpendir>::call;
    ops.readdir = Timed<onReaddir>::call;
    ops.releasedir = Timed<onReleasedir>::call;
    ops.open = Timed<onOpen>::call;
    ops.read = Timed<onRead>::call;
    ops.release = Timed<onRelease>::call;
    ops.statfs = Timed<onStatfs>::call;

    std::vector<char*> args = {argv[0]};
    static char dashO[] = "-o";
    static char options[] = "ro,fsname=delayfs,subtype=delayfs";
    args.insert(args.end(), {dashO, options});
    for (int i = next; i < argc; ++i)
        args.push_back(argv[i]);
    fuse_args fuseArgs = FUSE_ARGS_INIT(int(args.size()), args.data());
    int status = 1;
    if (fuse_session* session = fuse_session_new(&fuseArgs, &ops, sizeof ops, nullptr)) {
        if (fuse_set_signal_handlers(session) == 0 && fuse_session_mount(session, argv[2]) == 0) {
            // The threads that take requests in only do the work and queue the answer: two keep
            // up with every request in flight, and each more one waiting on the device adds to
            // the contention for its queue's lock (8 took a third more system time than 2).
            fuse_loop_config* loop = fuse_loop_cfg_create();
            fuse_loop_cfg_set_max_threads(loop, 2);
            fuse_loop_cfg_set_idle_threads(loop, 2);
            status = fuse_session_loop_mt(session, loop) == 0 ? 0 : 1;
            fuse_loop_cfg_destroy(loop);
            g_answers.stop(); // the answers still due go out before the session does
            fuse_session_unmount(session);
        }
        fuse_remove_signal_handlers(session);
        fuse_session_destroy(session);
    }
    g_answers.stop();
    ending.store(true);
    ::pthread_kill(printer.native_handle(), SIGUSR1);
    printer.join();
    fuse_opt_free_args(&fuseArgs);
    return status;
}
