// A read-only passthrough FUSE file system that answers every request after a delay: a network
// share with that round trip, for bench_search's share figures.
//
//   delayfs SOURCE MOUNTPOINT [DELAY_US] [FUSE OPTIONS...]
//
// SOURCE is shown at MOUNTPOINT; each request sleeps DELAY_US (default 2000) before it is
// answered, and many are answered at once, as a server does. The kernel keeps no entry or
// attribute of it between requests, so every run of a walk over it makes the same calls.
#define FUSE_USE_VERSION 312
#include <fuse.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <time.h>
#include <unistd.h>

namespace {

std::string g_source;
long g_delayUs = 2000;

// The round trip every request takes.
void delay() {
    timespec pause{g_delayUs / 1'000'000, (g_delayUs % 1'000'000) * 1000};
    while (::nanosleep(&pause, &pause) != 0 && errno == EINTR) {
    }
}

std::string sourceOf(const char* path) {
    return g_source + path;
}

void* init(fuse_conn_info*, fuse_config* config) {
    config->use_ino = 1;
    config->readdir_ino = 1;
    config->entry_timeout = 0;
    config->attr_timeout = 0;
    config->negative_timeout = 0;
    return nullptr;
}

int getattr(const char* path, struct stat* st, fuse_file_info*) {
    delay();
    return ::lstat(sourceOf(path).c_str(), st) == 0 ? 0 : -errno;
}

int readlink(const char* path, char* buffer, size_t size) {
    delay();
    const ssize_t got = ::readlink(sourceOf(path).c_str(), buffer, size - 1);
    if (got < 0)
        return -errno;
    buffer[got] = '\0';
    return 0;
}

int opendir(const char* path, fuse_file_info* fi) {
    delay();
    DIR* dir = ::opendir(sourceOf(path).c_str());
    if (dir == nullptr)
        return -errno;
    fi->fh = reinterpret_cast<uintptr_t>(dir);
    return 0;
}

int readdir(const char*, void* buffer, fuse_fill_dir_t fill, off_t offset, fuse_file_info* fi,
            fuse_readdir_flags) {
    delay();
    DIR* dir = reinterpret_cast<DIR*>(fi->fh);
    if (offset != ::telldir(dir))
        ::seekdir(dir, offset);
    while (const dirent* d = ::readdir(dir)) {
        struct stat st {};
        st.st_ino = d->d_ino;
        st.st_mode = DTTOIF(d->d_type);
        if (fill(buffer, d->d_name, &st, ::telldir(dir), fuse_fill_dir_flags(0)) != 0)
            break;
    }
    return 0;
}

int releasedir(const char*, fuse_file_info* fi) {
    delay();
    ::closedir(reinterpret_cast<DIR*>(fi->fh));
    return 0;
}

int open(const char* path, fuse_file_info* fi) {
    delay();
    if ((fi->flags & O_ACCMODE) != O_RDONLY)
        return -EROFS;
    const int fd = ::open(sourceOf(path).c_str(), fi->flags);
    if (fd < 0)
        return -errno;
    fi->fh = uint64_t(fd);
    return 0;
}

int read(const char*, char* buffer, size_t size, off_t offset, fuse_file_info* fi) {
    delay();
    const ssize_t got = ::pread(int(fi->fh), buffer, size, offset);
    return got < 0 ? -errno : int(got);
}

int release(const char*, fuse_file_info* fi) {
    delay();
    ::close(int(fi->fh));
    return 0;
}

int statfs(const char* path, struct statvfs* st) {
    delay();
    return ::statvfs(sourceOf(path).c_str(), st) == 0 ? 0 : -errno;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s SOURCE MOUNTPOINT [DELAY_US] [FUSE OPTIONS...]\n", argv[0]);
        return 2;
    }
    char* real = ::realpath(argv[1], nullptr);
    if (real == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    g_source = real;
    std::free(real);
    int next = 3;
    if (argc > 3 && argv[3][0] != '-') {
        g_delayUs = std::atol(argv[3]);
        next = 4;
    }

    fuse_operations ops{};
    ops.init = init;
    ops.getattr = getattr;
    ops.readlink = readlink;
    ops.opendir = opendir;
    ops.readdir = readdir;
    ops.releasedir = releasedir;
    ops.open = open;
    ops.read = read;
    ops.release = release;
    ops.statfs = statfs;

    // Read-only, in the foreground, with threads enough for every request in flight.
    std::vector<char*> args = {argv[0]};
    static char dashO[] = "-o";
    static char options[] = "ro,fsname=delayfs,subtype=delayfs";
    args.insert(args.end(), {dashO, options});
    for (int i = next; i < argc; ++i)
        args.push_back(argv[i]);
    fuse_args fuseArgs = FUSE_ARGS_INIT(int(args.size()), args.data());
    fuse* fs = fuse_new(&fuseArgs, &ops, sizeof ops, nullptr);
    if (fs == nullptr)
        return 1;
    int status = 1;
    if (fuse_mount(fs, argv[2]) == 0) {
        fuse_session* session = fuse_get_session(fs);
        fuse_set_signal_handlers(session);
        fuse_loop_config* loop = fuse_loop_cfg_create();
        fuse_loop_cfg_set_max_threads(loop, 1024);
        status = fuse_loop_mt(fs, loop) == 0 ? 0 : 1;
        fuse_loop_cfg_destroy(loop);
        fuse_remove_signal_handlers(session);
        fuse_unmount(fs);
    }
    fuse_destroy(fs);
    fuse_opt_free_args(&fuseArgs);
    return status;
}
