#include "update/copy/Trash.h"

#include "update/copy/ByteCopy.h"
#include "update/copy/CopyRules.h"
#include "update/copy/Temporaries.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QByteArray InfoSuffix = QByteArrayLiteral(".trashinfo");
// The marker "." + name + ".trashinfo" + ".zelvo-XXXXXX" must fit a file name.
constexpr qsizetype MaxEntryName = 231;
constexpr int NameAttempts = 1000;
// A .trashinfo of the longest path, every byte percent-encoded, fits with room to spare.
constexpr qint64 MaxInfoText = 64 << 10;

QByteArray dataHome() {
    const QByteArray xdg = qgetenv("XDG_DATA_HOME");
    if (xdg.startsWith('/'))
        return xdg;
    QByteArray home = qgetenv("HOME");
    if (!home.startsWith('/')) {
        if (const passwd* user = ::getpwuid(::getuid()))
            home = user->pw_dir;
    }
    return home + "/.local/share";
}

// A folder made with mode 0700 when missing; it must be a real folder.
bool madeFolder(const QByteArray& path, bool followLink) {
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st {};
    const int got = followLink ? ::stat(path.constData(), &st) : ::lstat(path.constData(), &st);
    return got == 0 && S_ISDIR(st.st_mode);
}

bool madePath(const QByteArray& path) {
    for (qsizetype slash = path.indexOf('/', 1); slash > 0; slash = path.indexOf('/', slash + 1)) {
        if (!madeFolder(path.left(slash), true))
            return false;
    }
    return madeFolder(path, true);
}

// A trash folder of another file system: no link, owned by the user, on that file system.
bool soundTopFolder(const QByteArray& path, uid_t uid, dev_t device) {
    if (!madeFolder(path, false))
        return false;
    struct stat st {};
    return ::lstat(path.constData(), &st) == 0 && st.st_uid == uid && st.st_dev == device;
}

bool soundTrash(const QByteArray& path, uid_t uid, dev_t device) {
    return soundTopFolder(path, uid, device) && soundTopFolder(path + "/files", uid, device) &&
           soundTopFolder(path + "/info", uid, device);
}

// The mount point of the file system holding `dir`: the highest folder above it on `device`.
QByteArray topFolderOf(const QByteArray& dir, dev_t device) {
    char* resolved = ::realpath(dir.constData(), nullptr);
    if (!resolved)
        return {};
    QByteArray top(resolved);
    std::free(resolved);
    while (top != "/") {
        const QByteArray parent = parentOf(top);
        struct stat st {};
        if (::stat(parent.constData(), &st) != 0 || st.st_dev != device)
            break;
        top = parent;
    }
    return top;
}

// Whether a link failed only because the file system keeps no hard links (or not here).
bool linksUnsupported(int error) {
    return error == EPERM || error == EXDEV || error == EMLINK || error == EOPNOTSUPP ||
           error == ENOSYS;
}

bool placeNoReplace(const QByteArray& from, const QByteArray& to) {
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    struct stat st {};
    if (::lstat(to.constData(), &st) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::rename(from.constData(), to.constData()) == 0;
}

// Whether the file at `path` is the trash's file `kept` (named `file`), or a copy of it: same
// size, time and bytes.
bool holdsTheSame(const QByteArray& path, const QByteArray& file, const struct stat& kept) {
    struct stat now {};
    if (::stat(path.constData(), &now) != 0 || !S_ISREG(now.st_mode) || !S_ISREG(kept.st_mode))
        return false;
    if (now.st_dev == kept.st_dev && now.st_ino == kept.st_ino)
        return true;
    if (now.st_size != kept.st_size || now.st_mtim.tv_sec != kept.st_mtim.tv_sec ||
        now.st_mtim.tv_nsec != kept.st_mtim.tv_nsec)
        return false;
    QFile a;
    QFile b;
    Fd fa(::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    Fd fb(::open(file.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!fa.valid() || !fb.valid() || !a.open(fa.get(), QIODevice::ReadOnly) ||
        !b.open(fb.get(), QIODevice::ReadOnly))
        return false;
    constexpr qint64 Chunk = 1 << 20;
    while (!a.atEnd() || !b.atEnd()) {
        if (a.read(Chunk) != b.read(Chunk))
            return false;
    }
    return true;
}

bool taken(const QByteArray& path) {
    struct stat st {};
    return ::lstat(path.constData(), &st) == 0;
}

QByteArray infoPath(const QByteArray& text) {
    for (const QByteArray& line : text.split('\n')) {
        if (line.startsWith("Path="))
            return QByteArray::fromPercentEncoding(line.mid(5));
    }
    return {};
}

} // namespace

Trash::Trash()
    : m_uid(::geteuid()) {}

QByteArray Trash::infoText(const QByteArray& path, const QDateTime& deleted) {
    return "[Trash Info]\nPath=" + path.toPercentEncoding("/") +
           "\nDeletionDate=" + deleted.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toLatin1() +
           '\n';
}

QByteArray Trash::entryName(const QByteArray& fileName, int attempt) {
    // Cut at a character's start, so that a long Japanese name stays readable.
    qsizetype length = qMin(fileName.size(), MaxEntryName - 8);
    while (length > 0 && length < fileName.size() && (uchar(fileName[length]) & 0xC0) == 0x80)
        --length;
    const QByteArray name = fileName.left(length);
    if (attempt == 0)
        return name;
    // The number goes before the extension, so the file keeps its type in the file manager.
    const qsizetype dot = name.lastIndexOf('.');
    const QByteArray number = '.' + QByteArray::number(attempt + 1);
    return dot > 0 ? name.left(dot) + number + name.mid(dot) : name + number;
}

int Trash::addDir(const QByteArray& path, const QByteArray& top, bool home) {
    m_dirs.push_back({path, top, home});
    return int(m_dirs.size()) - 1;
}

int Trash::homeTrash() {
    if (m_home != -2)
        return m_home;
    m_home = -1;
    const QByteArray data = dataHome();
    const QByteArray trash = data + "/Trash";
    struct stat st {};
    if (madePath(trash) && madeFolder(trash + "/files", true) &&
        madeFolder(trash + "/info", true) && ::stat(trash.constData(), &st) == 0) {
        m_homeDevice = st.st_dev;
        m_home = addDir(trash, {}, true);
    } else if (::stat(qgetenv("HOME").constData(), &st) == 0) {
        m_homeDevice = st.st_dev;
    }
    return m_home;
}

int Trash::topTrash(const QByteArray& dir, dev_t device) {
    const QByteArray top = topFolderOf(dir, device);
    if (top.isEmpty())
        return -1;
    const QByteArray uid = QByteArray::number(qulonglong(m_uid));
    const QByteArray base = top == "/" ? QByteArray() : top;
    // The administrator's shared .Trash counts only when it is sticky and no link.
    const QByteArray shared = base + "/.Trash";
    struct stat st {};
    if (::lstat(shared.constData(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX) &&
        soundTrash(shared + '/' + uid, m_uid, device))
        return addDir(shared + '/' + uid, top, false);
    const QByteArray own = base + "/.Trash-" + uid;
    if (soundTrash(own, m_uid, device))
        return addDir(own, top, false);
    return -1;
}

Trash::Place Trash::placeFor(const QByteArray& dir, dev_t device) {
    if (const auto known = m_places.constFind(device); known != m_places.constEnd())
        return *known;
    Place place;
    const int home = homeTrash();
    if (device == m_homeDevice) {
        place.dir = home;
    } else if (const int own = topTrash(dir, device); own >= 0) {
        place.dir = own;
    } else if (home >= 0) {
        place = {home, true};
    }
    m_places.insert(device, place);
    return place;
}

bool Trash::writeInfo(const Dir& dir, Entry& entry) {
    const QByteArray info = dir.path + "/info/" + entry.name + InfoSuffix;
    QByteArray path = entry.original;
    if (!dir.home && dir.top != "/" && path.startsWith(dir.top + '/'))
        path = path.mid(dir.top.size() + 1);
    else if (!dir.home && dir.top == "/")
        path = path.mid(1);
    // Not in the copy's record: a killed copy's marker is for cleanUp to find.
    entry.marker = createTemporary(info, entry.markerPath, false);
    if (!entry.marker.valid())
        return false;
    const QByteArray text = infoText(path, QDateTime::currentDateTime());
    if (writeAll(entry.marker.get(), text.constData(), text.size()) &&
        ::link(entry.markerPath.constData(), info.constData()) == 0)
        return true;
    const int error = errno;
    ::unlink(entry.markerPath.constData());
    entry.marker.reset();
    errno = error;
    return false;
}

void Trash::dropInfo(const Dir& dir, Entry& entry) {
    ::unlink((dir.path + "/info/" + entry.name + InfoSuffix).constData());
    ::unlink(entry.markerPath.constData());
    entry.marker.reset();
}

// The old content under files/: a hard link, or where the trash cannot take one, a full copy
// made durable. errno tells why when it fails; a content that changed while it was copied (a
// program writing into the old file) is not kept, and `entry` says so.
bool Trash::keepContent(const Dir& dir, const QByteArray& content, bool copy, Entry& entry,
                        const Hook& hook) {
    const QByteArray file = dir.path + "/files/" + entry.name;
    if (!copy) {
        if (::link(content.constData(), file.constData()) == 0)
            return true;
        if (!linksUnsupported(errno))
            return false;
    }
    Fd in(::open(content.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat st {};
    if (!in.valid() || ::fstat(in.get(), &st) != 0)
        return false;
    QByteArray temporary;
    Fd out = createTemporary(file, temporary);
    if (!out.valid())
        return false;
    std::vector<char> buffer;
    bool told = false;
    const ByteCopy copied = copyBytes(
        in.get(), out.get(), st.st_size, buffer, [] { return false; },
        [&](qint64) {
            if (hook && !told)
                hook(Point::ContentCopying);
            told = true;
        });
    struct stat after {};
    entry.changed = copied.outcome == ByteCopy::Done &&
                    (::fstat(in.get(), &after) != 0 || after.st_size != st.st_size ||
                     !sameTime(after.st_mtim, st.st_mtim) || !sameTime(after.st_ctim, st.st_ctim));
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    const bool written = copied.outcome == ByteCopy::Done && !entry.changed &&
                         ::fchmod(out.get(), st.st_mode & 0777) == 0 &&
                         ::futimens(out.get(), times) == 0 && ::fsync(out.get()) == 0;
    const int error = copied.outcome == ByteCopy::Done ? errno : copied.error;
    if (written && placeNoReplace(temporary, file))
        return true;
    const int failure = written ? errno : error;
    ::unlink(temporary.constData());
    errno = failure;
    return false;
}

// `path` made absolute from a canonical folder, so that it names the file from anywhere. A copy
// replaces many files of one folder: the folder is resolved once.
QByteArray Trash::absolutePath(const QByteArray& path) {
    const QByteArray parent = parentOf(path);
    auto known = m_canonical.constFind(parent);
    if (known == m_canonical.constEnd()) {
        char* resolved = ::realpath(parent.constData(), nullptr);
        if (!resolved)
            return path;
        const QByteArray dir(resolved);
        std::free(resolved);
        known = m_canonical.insert(parent, dir == "/" ? QByteArray() : dir);
    }
    return *known + '/' + nameOf(path);
}

bool Trash::reserve(const Place& place, const QByteArray& target, Entry& entry, QString& error,
                    const Hook& hook) {
    const Dir& dir = m_dirs[size_t(place.dir)];
    entry.original = absolutePath(target);
    entry.copy = place.otherFileSystem;
    for (; entry.attempt < NameAttempts; ++entry.attempt) {
        // Names already taken are passed over by a look, which costs less than a reservation.
        entry.name = entryName(nameOf(entry.original), entry.attempt);
        if (taken(dir.path + "/info/" + entry.name + InfoSuffix) ||
            taken(dir.path + "/files/" + entry.name)) {
            errno = EEXIST;
            continue;
        }
        if (writeInfo(dir, entry)) {
            entry.dir = place.dir;
            if (hook)
                hook(Point::InfoWritten);
            return true;
        }
        if (errno != EEXIST)
            break;
    }
    error = withError(
        QStringLiteral("元のファイルをごみ箱に入れられないため、置き換えませんでした"), errno);
    return false;
}

bool Trash::fill(Entry& entry, const QByteArray& content, QString& error, const Hook& hook) {
    const int at = entry.dir;
    const Dir& dir = m_dirs[size_t(at)];
    for (;;) {
        if (keepContent(dir, content, entry.copy, entry, hook)) {
            if (hook)
                hook(Point::ContentKept);
            return true;
        }
        const int failure = errno;
        dropInfo(dir, entry);
        entry.dir = -1;
        // Another program took the name meanwhile: the entry moves on to the next one.
        ++entry.attempt;
        errno = failure;
        if (failure != EEXIST || !reserve({at, entry.copy}, entry.original, entry, error))
            break;
    }
    if (entry.changed)
        error = QStringLiteral("コピー先がコピー中に変更されたため、置き換えませんでした");
    else if (error.isEmpty())
        error = withError(
            QStringLiteral("元のファイルをごみ箱に入れられないため、置き換えませんでした"), errno);
    return false;
}

void Trash::finish(Entry& entry) {
    if (entry.dir < 0)
        return;
    ::unlink(entry.markerPath.constData());
    entry.marker.reset();
    entry.dir = -1;
}

void Trash::undo(Entry& entry) {
    if (entry.dir < 0)
        return;
    const Dir& dir = m_dirs[size_t(entry.dir)];
    ::unlink((dir.path + "/files/" + entry.name).constData());
    dropInfo(dir, entry);
    entry.dir = -1;
}

void Trash::cleanUp() {
    for (const Dir& dir : m_dirs)
        cleanUpDir(dir);
}

void Trash::cleanUpDir(const Dir& dir) {
    removeStaleTemporaries(dir.path + "/files");
    const QByteArray info = dir.path + "/info";
    DIR* stream = ::opendir(info.constData());
    if (!stream)
        return;
    const int dirFd = ::dirfd(stream);
    while (const dirent* item = ::readdir(stream)) {
        const QByteArray marker(item->d_name);
        // "." + name + ".trashinfo" + ".zelvo-XXXXXX"
        const QByteArray infoName = marker.mid(1, marker.size() - 14);
        if (!IsCopyTemporary(marker) || !infoName.endsWith(InfoSuffix))
            continue;
        Fd fd(::openat(dirFd, item->d_name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
        if (!fd.valid() || ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0)
            continue;
        if (takeBack(dir, infoName.chopped(InfoSuffix.size()), fd.get()) ||
            isMarkedTemporary(fd.get()))
            ::unlinkat(dirFd, item->d_name, 0);
    }
    ::closedir(stream);
}

// What a killed copy left of the entry `name`: a .trashinfo without its file, or a file that is
// still the target's content (the target was never replaced, or was put back), is taken back.
// False when the marker is not the second name of the entry's .trashinfo.
bool Trash::takeBack(const Dir& dir, const QByteArray& name, int markerFd) {
    const QByteArray info = dir.path + "/info/" + name + InfoSuffix;
    struct stat marker {};
    struct stat st {};
    if (::fstat(markerFd, &marker) != 0 || ::lstat(info.constData(), &st) != 0 ||
        st.st_dev != marker.st_dev || st.st_ino != marker.st_ino)
        return false;
    const QByteArray file = dir.path + "/files/" + name;
    struct stat kept {};
    if (::lstat(file.constData(), &kept) != 0) {
        ::unlink(info.constData());
        return true;
    }
    QFile text;
    if (!text.open(markerFd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        return true;
    QByteArray original = infoPath(text.read(MaxInfoText));
    if (!original.startsWith('/'))
        original = (dir.top == "/" ? QByteArray() : dir.top) + '/' + original;
    if (holdsTheSame(original, file, kept)) {
        ::unlink(file.constData());
        ::unlink(info.constData());
    }
    return true;
}
