#include "update/copy/FileCopier.h"

#include "components/base/FileNames.h"
#include "components/base/FileTimes.h"
#include "components/base/TimeText.h"

#include <QHash>
#include <QMetaMethod>
#include <QSet>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

namespace {

// Large enough that the per-call cost vanishes, small enough that progress and a cancel are
// noticed every few milliseconds.
constexpr qint64 ChunkBytes = 8 << 20;
constexpr qint64 BufferBytes = 1 << 20;

// Finished temporaries wait for one file-system sync and their renames in batches, so that a long
// list does not hold a second copy of every file on disk at once.
constexpr qint64 BatchBytes = 256 << 20;
constexpr int BatchFiles = 256;

const QByteArray TemporaryMark = QByteArrayLiteral(".zelvo-");
constexpr int TemporaryTail = 6;

constexpr qint64 NsPerSecond = 1000000000;
constexpr qint64 MsdosMagic = 0x4d44;
constexpr qint64 ExfatMagic = 0x2011BAB0;

QString osError(int error) {
    char buffer[256];
    return QString::fromLocal8Bit(::strerror_r(error, buffer, sizeof buffer));
}

QString withError(const QString& what, int error) {
    return QStringLiteral("%1 (%2)").arg(what, osError(error));
}

QDateTime toDateTime(const struct timespec& time) {
    return QDateTime::fromMSecsSinceEpoch(qint64(time.tv_sec) * 1000 + time.tv_nsec / 1000000);
}

qint64 nanosecondsOf(const struct timespec& time) {
    return qint64(time.tv_sec) * NsPerSecond + time.tv_nsec;
}

QByteArray parentOf(const QByteArray& path) {
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return QByteArrayLiteral(".");
    if (slash == 0)
        return QByteArrayLiteral("/");
    return path.left(slash);
}

QByteArray nameOf(const QByteArray& path) {
    return path.mid(path.lastIndexOf('/') + 1);
}

class Fd final {
public:
    explicit Fd(int fd = -1)
        : m_fd(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;

    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    void reset() {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }
    // Closes and answers the error that a close can still report (network file systems do).
    int close() {
        const int result = ::close(m_fd);
        m_fd = -1;
        return result == 0 ? 0 : errno;
    }

private:
    int m_fd;
};

bool writeAll(int fd, const char* data, qint64 length) {
    while (length > 0) {
        const ssize_t written = ::write(fd, data, size_t(length));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        length -= written;
    }
    return true;
}

bool isWriteSideError(int error) {
    return error == ENOSPC || error == EDQUOT || error == EFBIG || error == EROFS;
}

// Where the byte copy stopped, when it did not reach the end.
struct CopyResult {
    enum { Done, Cancelled, ReadError, WriteError } outcome = Done;
    int error = 0;
};

// The targets' folders, opened before anything is written: a sync through a descriptor reports
// the write-back errors since that descriptor was opened, so it must be older than the copy.
class Folders final {
public:
    Folders() = default;
    ~Folders() {
        for (const int fd : std::as_const(m_fds)) {
            if (fd >= 0)
                ::close(fd);
        }
    }
    Folders(const Folders&) = delete;
    Folders& operator=(const Folders&) = delete;

    void add(const QByteArray& dir) {
        if (!m_fds.contains(dir))
            m_fds.insert(dir, ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    }
    QList<QByteArray> paths() const { return m_fds.keys(); }
    // Opened now when it could not be at the start (made since, or out of descriptors then).
    int fd(const QByteArray& dir) {
        int& fd = m_fds[dir];
        if (fd < 0)
            fd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        return fd;
    }

private:
    QHash<QByteArray, int> m_fds;
};

void removeStaleTemporaries(const QByteArray& dir) {
    DIR* stream = ::opendir(dir.constData());
    if (!stream)
        return;
    const int dirFd = ::dirfd(stream);
    while (const dirent* entry = ::readdir(stream)) {
        const QByteArray name(entry->d_name);
        struct stat st {};
        if (IsCopyTemporary(name) &&
            ::fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
            ::unlinkat(dirFd, entry->d_name, 0);
    }
    ::closedir(stream);
}

} // namespace

QStringList SplitNulList(const QString& list) {
    QStringList paths;
    qsizetype from = 0;
    while (from < list.size()) {
        qsizetype end = list.indexOf(QChar(u'\0'), from);
        if (end < 0)
            end = list.size();
        if (end == from)
            break;
        paths.append(list.mid(from, end - from));
        from = end + 1;
    }
    return paths;
}

CopyPairs PairsFromLists(const QString& sources, const QString& targets) {
    const QStringList from = SplitNulList(sources);
    const QStringList to = SplitNulList(targets);
    CopyPairs result;
    if (from.size() != to.size()) {
        result.error =
            QStringLiteral("コピー元 %1 件とコピー先 %2 件の数が合わないため、コピーしませんでした")
                .arg(from.size())
                .arg(to.size());
        return result;
    }
    for (qsizetype i = 0; i < from.size(); ++i)
        result.pairs.append({from[i], to[i]});
    return result;
}

bool TargetIsOlder(const QDateTime& targetModified, const QDateTime& sourceModified) {
    return isNewer(sourceModified.toSecsSinceEpoch(), targetModified.toSecsSinceEpoch());
}

qint64 TimeStepOf(qint64 fsType) {
    return fsType == MsdosMagic || fsType == ExfatMagic ? 2 * NsPerSecond : NsPerSecond;
}

bool TimeKept(qint64 sourceNs, qint64 targetNs, qint64 stepNs) {
    if (stepNs <= NsPerSecond) {
        // Whole seconds, counted down also before 1970.
        const auto seconds = [](qint64 ns) {
            return ns / NsPerSecond - (ns % NsPerSecond < 0 ? 1 : 0);
        };
        return seconds(sourceNs) == seconds(targetNs);
    }
    return qAbs(sourceNs - targetNs) < stepNs;
}

QByteArray TemporaryTemplate(const QByteArray& targetName) {
    const qsizetype room = NAME_MAX - 1 - TemporaryMark.size() - TemporaryTail;
    return '.' + targetName.left(room) + TemporaryMark + QByteArray(TemporaryTail, 'X');
}

bool IsCopyTemporary(const QByteArray& name) {
    const qsizetype markAt = name.size() - TemporaryTail - TemporaryMark.size();
    if (!name.startsWith('.') || markAt < 2 ||
        name.mid(markAt, TemporaryMark.size()) != TemporaryMark)
        return false;
    for (const char c : name.right(TemporaryTail)) {
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    }
    return true;
}

// A written temporary waiting for the sync and its rename.
struct FileCopier::Pending {
    int index = 0;
    QByteArray temporary;
    QByteArray target;
    QByteArray dir;
    dev_t device = 0;
    struct timespec modified {};
    qint64 timeStepNs = NsPerSecond; // of the target's file system
};

// What the worker knows of one pair before it copies.
struct FileCopier::Job {
    QByteArray source;
    QByteArray target; // with a symbolic link resolved: the link stays, its file is replaced
    QString targetError;
    qint64 size = 0;
};

FileCopier::FileCopier(QObject* parent)
    : QObject(parent) {}

FileCopier::~FileCopier() {
    cancel();
    if (m_thread.joinable())
        m_thread.join();
}

void FileCopier::start(const QList<CopyPair>& pairs) {
    if (m_running)
        return;
    if (m_thread.joinable())
        m_thread.join();
    m_pairs = pairs;
    m_failures.clear();
    m_copied = 0;
    m_skipped = 0;
    m_cancel = false;
    m_running = true;
    m_thread = std::thread([this] { run(); });
}

void FileCopier::cancel() {
    {
        std::lock_guard lock(m_answerMutex);
        m_cancel = true;
    }
    m_answerReady.notify_all();
}

void FileCopier::answerReplace(ReplaceAnswer answer) {
    {
        std::lock_guard lock(m_answerMutex);
        m_answer = answer;
        m_answered = true;
    }
    m_answerReady.notify_all();
}

ReplaceAnswer FileCopier::ask(const ReplaceQuestion& question) {
    // Nobody to ask: a newer target is never replaced unasked.
    if (!isSignalConnected(QMetaMethod::fromSignal(&FileCopier::replaceQuestion)))
        return ReplaceAnswer::No;
    {
        std::lock_guard lock(m_answerMutex);
        m_answered = false;
    }
    emit replaceQuestion(question);
    std::unique_lock lock(m_answerMutex);
    m_answerReady.wait(lock, [this] { return m_answered || m_cancel; });
    return m_answered ? m_answer : ReplaceAnswer::Cancel;
}

void FileCopier::fail(int index, const QString& reason) {
    const CopyFailure failure{m_pairs[index].source, m_pairs[index].target, reason};
    m_failures.append(failure);
    emit fileFailed(failure);
}

void FileCopier::finishOnOwnThread() {
    if (m_thread.joinable())
        m_thread.join();
    m_running = false;
    emit finished();
}

void FileCopier::run() {
    const int total = int(m_pairs.size());
    std::vector<Job> jobs(static_cast<size_t>(total));
    qint64 bytesTotal = 0;
    Folders folders;
    for (int i = 0; i < total; ++i) {
        Job& job = jobs[size_t(i)];
        job.source = FileNames::toBytes(m_pairs[i].source);
        job.target = FileNames::toBytes(m_pairs[i].target);
        // The system opens no path of PATH_MAX bytes or more (a file found deep in the walk).
        if (job.source.size() >= PATH_MAX || job.target.size() >= PATH_MAX) {
            job.targetError = job.source.size() >= PATH_MAX
                                  ? QStringLiteral("コピー元のパスが長すぎます")
                                  : QStringLiteral("コピー先のパスが長すぎます");
            continue;
        }
        struct stat st {};
        if (::stat(job.source.constData(), &st) == 0 && S_ISREG(st.st_mode))
            job.size = st.st_size;
        bytesTotal += job.size;
        if (::lstat(job.target.constData(), &st) == 0 && S_ISLNK(st.st_mode)) {
            if (char* resolved = ::realpath(job.target.constData(), nullptr)) {
                job.target = resolved;
                std::free(resolved);
            } else {
                job.targetError =
                    withError(QStringLiteral("コピー先のリンク先を開けません"), errno);
            }
        }
        folders.add(parentOf(job.target));
    }
    // A copy killed earlier leaves its temporaries beside the targets; this is where they go.
    for (const QByteArray& dir : folders.paths())
        removeStaleTemporaries(dir);

    std::vector<char> buffer;
    QList<Pending> pending;
    QSet<QByteArray> pendingTargets;
    qint64 pendingBytes = 0;
    qint64 bytesDone = 0;
    int filesDone = 0;
    enum class Policy { Ask, ReplaceAll, KeepAll } policy = Policy::Ask;

    const auto commit = [&] {
        if (pending.isEmpty())
            return;
        emit committing();
        // One sync per file system makes every finished temporary durable before any rename.
        QHash<dev_t, int> syncError;
        for (const Pending& p : std::as_const(pending)) {
            if (syncError.contains(p.device))
                continue;
            const int dir = folders.fd(p.dir);
            syncError[p.device] = dir >= 0 && ::syncfs(dir) == 0 ? 0 : errno;
        }
        QList<qsizetype> renamed;
        QHash<QByteArray, int> dirError;
        for (qsizetype at = 0; at < pending.size(); ++at) {
            const Pending& p = pending[at];
            if (const int error = syncError.value(p.device)) {
                ::unlink(p.temporary.constData());
                fail(p.index, withError(QStringLiteral("ディスクに書き込めません"), error));
            } else if (::rename(p.temporary.constData(), p.target.constData()) != 0) {
                const int error = errno;
                ::unlink(p.temporary.constData());
                fail(p.index, withError(QStringLiteral("コピー先を置き換えられません"), error));
            } else {
                renamed.append(at);
                dirError.insert(p.dir, 0);
            }
        }
        for (auto it = dirError.begin(); it != dirError.end(); ++it) {
            const int dir = folders.fd(it.key());
            it.value() = dir >= 0 && ::fsync(dir) == 0 ? 0 : errno;
        }
        for (const qsizetype at : std::as_const(renamed)) {
            const Pending& p = pending[at];
            struct stat st {};
            if (const int error = dirError.value(p.dir)) {
                fail(p.index,
                     withError(QStringLiteral("コピーしましたが、フォルダーを保存できません"),
                               error));
            } else if (::stat(p.target.constData(), &st) != 0) {
                fail(p.index, withError(QStringLiteral("コピーしましたが、確認できません"), errno));
            } else if (!TimeKept(nanosecondsOf(p.modified), nanosecondsOf(st.st_mtim),
                                 p.timeStepNs)) {
                fail(p.index,
                     QStringLiteral("コピーしましたが、更新日時が保たれませんでした (%1、"
                                    "コピー元は %2)")
                         .arg(timeText(toDateTime(st.st_mtim)), timeText(toDateTime(p.modified))));
            } else {
                ++m_copied;
            }
        }
        pending.clear();
        pendingTargets.clear();
        pendingBytes = 0;
    };

    for (int i = 0; i < total && !m_cancel; ++i) {
        const Job& job = jobs[size_t(i)];
        emit fileStarted(i, m_pairs[i].source, m_pairs[i].target);
        emit progress(filesDone, total, bytesDone, bytesTotal);
        const auto finishPair = [&] {
            ++filesDone;
            bytesDone += job.size;
        };

        if (!job.targetError.isEmpty()) {
            fail(i, job.targetError);
            finishPair();
            continue;
        }
        // O_NONBLOCK: a FIFO in place of the source must not hang the copy at open.
        Fd in(::open(job.source.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
        struct stat source {};
        if (!in.valid() || ::fstat(in.get(), &source) != 0) {
            fail(i, withError(QStringLiteral("コピー元を開けません"), errno));
            finishPair();
            continue;
        }
        if (!S_ISREG(source.st_mode)) {
            fail(i, QStringLiteral("コピー元が通常のファイルではありません"));
            finishPair();
            continue;
        }
        ::fcntl(in.get(), F_SETFL, ::fcntl(in.get(), F_GETFL) & ~O_NONBLOCK);

        // The replace question must see what an earlier pair to the same target left there.
        if (pendingTargets.contains(job.target))
            commit();

        struct stat target {};
        const bool targetExists = ::stat(job.target.constData(), &target) == 0;
        if (!targetExists && errno != ENOENT) {
            fail(i, withError(QStringLiteral("コピー先を確認できません"), errno));
            finishPair();
            continue;
        }
        if (targetExists && !S_ISREG(target.st_mode)) {
            fail(i, QStringLiteral("コピー先が通常のファイルではありません"));
            finishPair();
            continue;
        }
        if (targetExists && target.st_dev == source.st_dev && target.st_ino == source.st_ino) {
            fail(i, QStringLiteral("コピー元とコピー先が同じファイルのため、コピーしませんでした"));
            finishPair();
            continue;
        }
        if (targetExists &&
            !TargetIsOlder(toDateTime(target.st_mtim), toDateTime(source.st_mtim))) {
            ReplaceAnswer answer =
                policy == Policy::KeepAll ? ReplaceAnswer::No : ReplaceAnswer::Yes;
            if (policy == Policy::Ask) {
                answer =
                    ask({i, m_pairs[i].source, FileNames::fromBytes(job.target), source.st_size,
                         target.st_size, toDateTime(source.st_mtim), toDateTime(target.st_mtim)});
            }
            if (answer == ReplaceAnswer::Cancel) {
                cancel();
                break;
            }
            if (answer == ReplaceAnswer::YesToAll)
                policy = Policy::ReplaceAll;
            if (answer == ReplaceAnswer::NoToAll)
                policy = Policy::KeepAll;
            if (answer == ReplaceAnswer::No || answer == ReplaceAnswer::NoToAll) {
                ++m_skipped;
                finishPair();
                continue;
            }
        }

        const QByteArray dir = parentOf(job.target);
        QByteArray temporary = dir + '/' + TemporaryTemplate(nameOf(job.target));
        Fd out(::mkostemp(temporary.data(), O_CLOEXEC));
        if (!out.valid()) {
            fail(i, withError(QStringLiteral("コピー先に書き込めません"), errno));
            finishPair();
            continue;
        }
        const auto abandon = [&](const QString& reason, int error) {
            out.reset();
            ::unlink(temporary.constData());
            fail(i, withError(reason, error));
            finishPair();
        };

        ::posix_fadvise(in.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
        CopyResult copy;
        bool byRange = true;
        qint64 written = 0;
        while (copy.outcome == CopyResult::Done) {
            if (m_cancel) {
                copy.outcome = CopyResult::Cancelled;
                break;
            }
            qint64 n = 0;
            if (byRange) {
                n = ::copy_file_range(in.get(), nullptr, out.get(), nullptr, size_t(ChunkBytes), 0);
                // Across file systems, or where the kernel cannot, the bytes go through a buffer.
                const bool unsupported = n < 0 && (errno == EXDEV || errno == EINVAL ||
                                                   errno == ENOSYS || errno == EOPNOTSUPP);
                if (written == 0 && (unsupported || (n == 0 && source.st_size > 0))) {
                    byRange = false;
                    continue;
                }
                if (n < 0 && errno == EINTR)
                    continue;
                if (n < 0) {
                    copy = {isWriteSideError(errno) ? CopyResult::WriteError
                                                    : CopyResult::ReadError,
                            errno};
                    break;
                }
            } else {
                buffer.resize(size_t(BufferBytes));
                while (n < ChunkBytes) {
                    const ssize_t got = ::read(in.get(), buffer.data(), buffer.size());
                    if (got < 0 && errno == EINTR)
                        continue;
                    if (got < 0) {
                        copy = {CopyResult::ReadError, errno};
                        break;
                    }
                    if (got == 0)
                        break;
                    if (!writeAll(out.get(), buffer.data(), got)) {
                        copy = {CopyResult::WriteError, errno};
                        break;
                    }
                    n += got;
                }
                if (copy.outcome != CopyResult::Done)
                    break;
            }
            if (n == 0)
                break;
            // Start the write-back now, so the sync before the renames finds little left to do.
            ::sync_file_range(out.get(), written, n, SYNC_FILE_RANGE_WRITE);
            written += n;
            emit progress(filesDone, total, bytesDone + qMin(written, job.size), bytesTotal);
        }

        if (copy.outcome == CopyResult::Cancelled) {
            out.reset();
            ::unlink(temporary.constData());
            break;
        }
        if (copy.outcome == CopyResult::ReadError) {
            abandon(QStringLiteral("コピー元を読めません"), copy.error);
            continue;
        }
        if (copy.outcome == CopyResult::WriteError) {
            abandon(QStringLiteral("コピー先に書き込めません"), copy.error);
            continue;
        }

        struct stat made {};
        ::fstat(out.get(), &made);
        struct statfs fs {};
        const qint64 timeStep =
            ::fstatfs(out.get(), &fs) == 0 ? TimeStepOf(qint64(fs.f_type)) : TimeStepOf(0);
        // Replacing the file must not hand it to whoever copies: keep the old owner where allowed.
        if (targetExists && (made.st_uid != target.st_uid || made.st_gid != target.st_gid))
            (void)::fchown(out.get(), target.st_uid, target.st_gid);
        // Permission bits only: set-user-ID and the like do not travel with a copy.
        (void)::fchmod(out.get(), source.st_mode & 0777);
        const struct timespec times[2] = {source.st_atim, source.st_mtim};
        if (::futimens(out.get(), times) != 0) {
            abandon(QStringLiteral("コピー先の更新日時を設定できません"), errno);
            continue;
        }
        if (const int error = out.close()) {
            ::unlink(temporary.constData());
            fail(i, withError(QStringLiteral("コピー先に書き込めません"), error));
            finishPair();
            continue;
        }

        pending.append({i, temporary, job.target, dir, made.st_dev, source.st_mtim, timeStep});
        pendingTargets.insert(job.target);
        pendingBytes += written;
        finishPair();
        emit progress(filesDone, total, bytesDone, bytesTotal);
        if (pendingBytes >= BatchBytes || pending.size() >= BatchFiles)
            commit();
    }
    // Finished temporaries are put in place even after a cancel: only the pair in hand is dropped.
    commit();
    emit progress(filesDone, total, bytesDone, bytesTotal);

    QMetaObject::invokeMethod(
        this, [this] { finishOnOwnThread(); }, Qt::QueuedConnection);
}
