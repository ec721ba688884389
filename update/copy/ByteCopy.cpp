/*
 * Copies one open descriptor to another in chunks, and builds on that a finished temporary file.
 * copyBytes starts with copy_file_range and may switch once, before any byte is counted, to
 * reading and writing through the caller's buffer. Both ways advance the descriptors' own offsets,
 * so the loop just continues until a chunk moves nothing. copyToTemporary adds mode, times and a
 * sync, and removes its file on failure.
 */
#include "update/copy/ByteCopy.h"

#include "update/copy/SystemFiles.h"
#include "update/copy/Temporaries.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Large enough that the per-call cost vanishes, small enough that progress and a cancel are
// noticed every few milliseconds.
constexpr qint64 ChunkBytes = 8 << 20;
constexpr qint64 BufferBytes = 1 << 20;

// copy_file_range reports one errno for both sides; these point to the target, and any other is
// put down to the source.
bool isWriteSideError(int error) {
    return error == ENOSPC || error == EDQUOT || error == EFBIG || error == EROFS;
}

// One chunk through a buffer; the bytes moved, or -1 with the failure in `copy`.
qint64 bufferedChunk(int in, int out, std::vector<char>& buffer, ByteCopy& copy) {
    buffer.resize(size_t(BufferBytes));
    qint64 n = 0;
    while (n < ChunkBytes) {
        const ssize_t got = ::read(in, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            // The count covers whole chunks only, not what this chunk had already written.
            copy = {ByteCopy::ReadError, errno, copy.written};
            return -1;
        }
        if (got == 0)
            break;
        if (!writeAll(out, buffer.data(), got)) {
            copy = {ByteCopy::WriteError, errno, copy.written};
            return -1;
        }
        n += got;
    }
    return n;
}

} // namespace

ByteCopy copyBytes(int in, int out, qint64 expectedSize, std::vector<char>& buffer,
                   const std::function<bool()>& stopped,
                   const std::function<void(qint64 written)>& progress) {
    ::posix_fadvise(in, 0, 0, POSIX_FADV_SEQUENTIAL);
    ByteCopy copy;
    bool byRange = true;
    for (;;) {
        if (stopped()) {
            copy.outcome = ByteCopy::Cancelled;
            return copy;
        }
        qint64 n = 0;
        if (byRange) {
            n = ::copy_file_range(in, nullptr, out, nullptr, size_t(ChunkBytes), 0);
            // Across file systems, or where the kernel cannot, the bytes go through a buffer.
            const bool unsupported = n < 0 && (errno == EXDEV || errno == EINVAL ||
                                               errno == ENOSYS || errno == EOPNOTSUPP);
            // Zero bytes from a file with a known size is not trusted as its end; the buffer
            // decides. If the file has really become empty, the read also gives 0 and the copy
            // ends as Done. After the first chunk, 0 is the end and an error is final, except
            // EINTR.
            if (copy.written == 0 && (unsupported || (n == 0 && expectedSize > 0))) {
                byRange = false;
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                copy.outcome = isWriteSideError(errno) ? ByteCopy::WriteError : ByteCopy::ReadError;
                copy.error = errno;
                return copy;
            }
        } else if ((n = bufferedChunk(in, out, buffer, copy)) < 0) {
            return copy;
        }
        if (n == 0)
            return copy;
        // Start the write-back now, so the sync before the renames finds little left to do.
        ::sync_file_range(out, copy.written, n, SYNC_FILE_RANGE_WRITE);
        copy.written += n;
        progress(copy.written);
    }
}

bool copyToTemporary(int in, const struct stat& st, const QByteArray& beside, QByteArray& temporary,
                     const std::function<bool()>& stopped) {
    Fd out = createTemporary(beside, temporary);
    if (!out.valid())
        return false;
    std::vector<char> buffer;
    // Calling an empty std::function throws, so the default `stopped` is tested first.
    const ByteCopy copied = copyBytes(
        in, out.get(), st.st_size, buffer, [&stopped] { return stopped && stopped(); },
        [](qint64) {});
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    // Times are set after the last write, which would move the modification time on, and before
    // fsync, so that they are synced too. The chain stops at the first failure, leaving its errno
    // for the line below.
    if (copied.outcome == ByteCopy::Done && ::fchmod(out.get(), st.st_mode & 0777) == 0 &&
        ::futimens(out.get(), times) == 0 && ::fsync(out.get()) == 0 && out.close() == 0)
        return true;
    // Taken before unlink, which may set errno itself.
    const int error = copied.outcome == ByteCopy::Done        ? errno
                      : copied.outcome == ByteCopy::Cancelled ? ECANCELED
                                                              : copied.error;
    ::unlink(temporary.constData());
    errno = error;
    return false;
}
