/*
 * Opens regular files and reads them in full blocks, either to find where two of them first differ
 * or to fetch the start of one. Both entry points go through openForReading and readFull, so a
 * short read in mid-file is never taken for the end of the file. compare walks the two files in
 * step and leaves its loop at a failed read, a set `stop`, the first difference or the common end.
 */
#include "components/files/paths/SameContent.h"

#include "components/files/paths/Descriptor.h"
#include "components/files/paths/FileNames.h"

#include <cstring>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr size_t kChunk = 128 * 1024;

// A regular file only: a FIFO or a device named like a file would block the read or never end.
Fd openForReading(const QString& path) {
    // O_NONBLOCK keeps the open itself from waiting on a FIFO that has no writer; it is cleared
    // again once fstat has shown a regular file.
    Fd fd(::open(FileNames::toBytes(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat st {};
    if (!fd.valid() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return Fd();
    ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
    ::posix_fadvise(fd.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    return fd;
}

// Reads up to `size` bytes, fewer only at the end of the file; -1 on a failure.
ssize_t readFull(int fd, char* buffer, size_t size) {
    size_t got = 0;
    while (got < size) {
        const ssize_t n = ::read(fd, buffer + got, size - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        got += size_t(n);
    }
    return ssize_t(got);
}

} // namespace

namespace SameContent {

Outcome compare(const QString& a, const QString& b, const std::atomic<bool>* stop) {
    const Fd first = openForReading(a);
    const Fd second = openForReading(b);
    if (!first.valid() || !second.valid())
        return {};
    // One allocation per thread, kept between calls and split into a half for each file.
    thread_local std::unique_ptr<char[]> buffers(new char[2 * kChunk]);
    char* x = buffers.get();
    char* y = x + kChunk;
    qint64 offset = 0;
    for (;;) {
        if (stop != nullptr && stop->load(std::memory_order_relaxed))
            return {};
        const ssize_t nx = readFull(first.get(), x, kChunk);
        const ssize_t ny = readFull(second.get(), y, kChunk);
        if (nx < 0 || ny < 0)
            return {};
        const size_t common = size_t(std::min(nx, ny));
        if (std::memcmp(x, y, common) != 0) {
            size_t at = 0;
            while (x[at] == y[at])
                ++at;
            return {true, false, offset + qint64(at)};
        }
        // readFull comes up short only at the end of a file, so unequal counts mean that one file
        // is a prefix of the other.
        if (nx != ny)
            return {true, false, offset + qint64(common)};
        if (nx == 0)
            return {true, true, std::nullopt};
        offset += nx;
    }
}

std::optional<QByteArray> readUpTo(const QString& path, qint64 limit) {
    const Fd fd = openForReading(path);
    if (!fd.valid())
        return std::nullopt;
    QByteArray bytes(limit + 1, Qt::Uninitialized);
    const ssize_t got = readFull(fd.get(), bytes.data(), size_t(bytes.size()));
    if (got < 0)
        return std::nullopt;
    // Drops the uninitialized tail that the read did not fill.
    bytes.truncate(got);
    return bytes;
}

} // namespace SameContent
