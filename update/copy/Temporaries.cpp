#include "update/copy/Temporaries.h"

#include "update/copy/CopyRules.h"

#include <QFile>
#include <QList>

#include <cerrno>
#include <cstdlib>
#include <mutex>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

// A cleanup may have taken the new file between its making and its lock; then make another.
constexpr int CreateAttempts = 8;
constexpr char MarkName[] = "user.zelvo.temporary";
const QByteArray RecordPrefix = QByteArrayLiteral("copy-");

// The mark names the file's own inode, so that a copy of a temporary made with its attributes
// (cp -a of a whole folder) is no temporary of ours.
QByteArray markOf(const struct stat& st) {
    return QByteArray::number(qulonglong(st.st_dev)) + ':' +
           QByteArray::number(qulonglong(st.st_ino));
}

bool marked(int fd, const struct stat& st) {
    char value[64];
    const ssize_t got = ::fgetxattr(fd, MarkName, value, sizeof value);
    return got > 0 && QByteArray(value, got) == markOf(st);
}

bool lockShared(int fd) {
    while (::flock(fd, LOCK_SH) != 0) {
        if (errno != EINTR)
            return false;
    }
    return true;
}

bool stillLinked(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 && st.st_nlink > 0;
}

bool sameFile(const struct stat& a, dev_t device, ino_t inode) {
    return a.st_dev == device && a.st_ino == inode;
}

// Removes `name` (relative to `dirFd`) when it is a regular file that `ours` proves the copy's,
// nobody holds it, and the name still is the file so found.
template <typename Proof> void removeIfOursAndFree(int dirFd, const char* name, Proof ours) {
    Fd fd(::openat(dirFd, name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    struct stat held {};
    if (!fd.valid() || ::fstat(fd.get(), &held) != 0 || !S_ISREG(held.st_mode) ||
        !ours(fd.get(), held))
        return;
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0)
        return;
    struct stat named {};
    if (::fstatat(dirFd, name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        sameFile(named, held.st_dev, held.st_ino))
        ::unlinkat(dirFd, name, 0);
}

bool madeFolders(const QByteArray& path) {
    for (qsizetype slash = path.indexOf('/', 1); slash > 0; slash = path.indexOf('/', slash + 1)) {
        if (::mkdir(path.left(slash).constData(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    return ::mkdir(path.constData(), 0700) == 0 || errno == EEXIST;
}

QByteArray number(qulonglong value) {
    return QByteArray::number(value);
}

// The record of this process: one file, held under an exclusive lock while the process has a
// copy running, so that only the records of processes that are gone are acted on.
class Record final {
public:
    static Record& instance() {
        static Record record;
        return record;
    }

    void enter() {
        const std::lock_guard lock(m_mutex);
        ++m_users;
    }

    void leave() {
        const std::lock_guard lock(m_mutex);
        if (--m_users > 0 || !m_fd.valid())
            return;
        // Emptied first: a recovery that opened it meanwhile finds nothing to act on.
        (void)::ftruncate(m_fd.get(), 0);
        ::unlink(m_path.constData());
        m_fd.reset();
    }

    void add(const QByteArray& line) {
        const std::lock_guard lock(m_mutex);
        if (!m_fd.valid() && !open())
            return;
        (void)writeAll(m_fd.get(), line.constData(), line.size());
    }

private:
    bool open() {
        const QByteArray folder = temporaryRecordFolder();
        if (!madeFolders(folder))
            return false;
        QByteArray path = folder + '/' + RecordPrefix + "XXXXXX";
        Fd fd(::mkostemp(path.data(), O_CLOEXEC | O_APPEND));
        if (!fd.valid())
            return false;
        if (::flock(fd.get(), LOCK_EX) != 0) {
            ::unlink(path.constData());
            return false;
        }
        m_fd = std::move(fd);
        m_path = path;
        return true;
    }

    std::mutex m_mutex;
    int m_users = 0;
    Fd m_fd;
    QByteArray m_path;
};

struct Listed {
    dev_t device = 0;
    ino_t inode = 0;
    QByteArray path;
};

struct Exchange {
    dev_t device = 0;
    ino_t old = 0;
    ino_t made = 0;
    qint64 size = 0; // of the new file, and its time, as it was put in place
    struct timespec modified {};
    QByteArray temporary;
    QByteArray target;
};

void readRecord(int fd, QList<Listed>& made, QList<Exchange>& exchanges) {
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        return;
    while (!file.atEnd()) {
        const QList<QByteArray> words = file.readLine().trimmed().split(' ');
        if (words.size() == 4 && words[0] == "new") {
            made.append({dev_t(words[1].toULongLong()), ino_t(words[2].toULongLong()),
                         QByteArray::fromPercentEncoding(words[3])});
        } else if (words.size() == 9 && words[0] == "swap") {
            exchanges.append({dev_t(words[1].toULongLong()),
                              ino_t(words[2].toULongLong()),
                              ino_t(words[3].toULongLong()),
                              words[4].toLongLong(),
                              {time_t(words[5].toLongLong()), long(words[6].toLong())},
                              QByteArray::fromPercentEncoding(words[7]),
                              QByteArray::fromPercentEncoding(words[8])});
        }
    }
}

// The old content is put back only while the target is still the new file the copy put there,
// as it put it there (not edited since), and the temporary's name still holds the old one;
// whatever else happened since is left be.
void putBack(const Exchange& exchange) {
    struct stat temporary {};
    struct stat target {};
    if (::lstat(exchange.temporary.constData(), &temporary) == 0 &&
        sameFile(temporary, exchange.device, exchange.old) &&
        ::lstat(exchange.target.constData(), &target) == 0 &&
        sameFile(target, exchange.device, exchange.made) && target.st_size == exchange.size &&
        sameTime(target.st_mtim, exchange.modified))
        (void)::renameat2(AT_FDCWD, exchange.temporary.constData(), AT_FDCWD,
                          exchange.target.constData(), RENAME_EXCHANGE);
}

void recoverRecord(int dirFd, const char* name) {
    Fd fd(::openat(dirFd, name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    struct stat st {};
    if (!fd.valid() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) ||
        st.st_uid != ::geteuid() || ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0)
        return;
    QList<Listed> made;
    QList<Exchange> exchanges;
    readRecord(fd.get(), made, exchanges);
    for (const Exchange& exchange : std::as_const(exchanges))
        putBack(exchange);
    for (const Listed& listed : std::as_const(made)) {
        removeIfOursAndFree(AT_FDCWD, listed.path.constData(), [&](int, const struct stat& held) {
            return sameFile(held, listed.device, listed.inode);
        });
    }
    ::unlinkat(dirFd, name, 0);
}

} // namespace

QByteArray temporaryRecordFolder() {
    QByteArray state = qgetenv("XDG_STATE_HOME");
    if (!state.startsWith('/'))
        state = qgetenv("HOME") + "/.local/state";
    return state + "/Zelvo/copies";
}

Fd createTemporary(const QByteArray& target, QByteArray& path, bool recorded) {
    const QByteArray pattern = parentOf(target) + '/' + TemporaryTemplate(nameOf(target));
    for (int attempt = 0; attempt < CreateAttempts; ++attempt) {
        path = pattern;
        Fd fd(::mkostemp(path.data(), O_CLOEXEC));
        if (!fd.valid())
            return fd;
        if (!lockShared(fd.get())) {
            const int error = errno;
            ::unlink(path.constData());
            errno = error;
            return Fd();
        }
        if (!stillLinked(fd.get()))
            continue;
        struct stat st {};
        if (::fstat(fd.get(), &st) == 0) {
            // Where the file system keeps no attribute, the record alone proves it ours.
            const QByteArray mark = markOf(st);
            (void)::fsetxattr(fd.get(), MarkName, mark.constData(), size_t(mark.size()), 0);
            if (recorded)
                Record::instance().add("new " + number(st.st_dev) + ' ' + number(st.st_ino) + ' ' +
                                       path.toPercentEncoding() + '\n');
        }
        return fd;
    }
    errno = EEXIST;
    return Fd();
}

Fd holdTemporary(int fd) {
    // A duplicate shares the open file and so its lock; closing the writing descriptor still
    // flushes it and reports what a network file system reports at a close.
    return Fd(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
}

bool isMarkedTemporary(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 && marked(fd, st);
}

void unmarkTemporary(int fd) {
    (void)::fremovexattr(fd, MarkName);
}

void recordExchange(const struct stat& old, const struct stat& made, const QByteArray& temporary,
                    const QByteArray& target) {
    Record::instance().add("swap " + number(old.st_dev) + ' ' + number(old.st_ino) + ' ' +
                           number(made.st_ino) + ' ' + QByteArray::number(qint64(made.st_size)) +
                           ' ' + QByteArray::number(qint64(made.st_mtim.tv_sec)) + ' ' +
                           QByteArray::number(qint64(made.st_mtim.tv_nsec)) + ' ' +
                           temporary.toPercentEncoding() + ' ' + target.toPercentEncoding() + '\n');
}

void removeStaleTemporaries(const QByteArray& dir) {
    DIR* stream = ::opendir(dir.constData());
    if (!stream)
        return;
    const int dirFd = ::dirfd(stream);
    while (const dirent* entry = ::readdir(stream)) {
        if (IsCopyTemporary(QByteArray(entry->d_name)))
            removeIfOursAndFree(dirFd, entry->d_name, &marked);
    }
    ::closedir(stream);
}

void recoverKilledCopies() {
    DIR* stream = ::opendir(temporaryRecordFolder().constData());
    if (!stream)
        return;
    const int dirFd = ::dirfd(stream);
    while (const dirent* entry = ::readdir(stream)) {
        if (QByteArray(entry->d_name).startsWith(RecordPrefix))
            recoverRecord(dirFd, entry->d_name);
    }
    ::closedir(stream);
}

TemporaryRecordScope::TemporaryRecordScope() {
    Record::instance().enter();
}

TemporaryRecordScope::~TemporaryRecordScope() {
    Record::instance().leave();
}
