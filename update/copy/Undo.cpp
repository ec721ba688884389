#include "update/copy/Undo.h"

#include "update/copy/ByteCopy.h"
#include "update/copy/Temporaries.h"
#include "update/copy/Trash.h"

#include <optional>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Undo {

QString ChangedText() {
    return QStringLiteral("変更されているため戻しませんでした");
}

QString NotInTrashText() {
    return QStringLiteral("ごみ箱にありません");
}

namespace {

constexpr char InfoSuffix[] = ".trashinfo";

struct Paths {
    QByteArray file;
    QByteArray info;
};

Paths entryPaths(const QByteArray& folder, const QByteArray& name) {
    return {folder + "/files/" + name, folder + "/info/" + name + InfoSuffix};
}

void syncFolder(const QByteArray& dir) {
    Fd fd(::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.valid())
        (void)::fsync(fd.get());
}

// The old content that an earlier undo put back, or that a killed copy never replaced: what is
// left of its trash entry goes, and nothing of the user's.
void finishRestore(const JournalEntry& entry, const struct stat& now) {
    if (entry.trashName.isEmpty())
        return;
    const Paths kept = entryPaths(entry.trashFolder, entry.trashName);
    struct stat st {};
    if (::lstat(kept.file.constData(), &st) != 0) {
        ::unlink(kept.info.constData());
    } else if (st.st_dev == now.st_dev && st.st_ino == now.st_ino) {
        ::unlink(kept.file.constData());
        ::unlink(kept.info.constData());
    }
}

// A copy of the kept content beside the target, with its permission bits and times, made
// durable: for an old content that had to be copied to a trash on another file system.
bool copyBack(const QByteArray& kept, const QByteArray& target, QByteArray& temporary) {
    Fd in(::open(kept.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat st {};
    if (!in.valid() || ::fstat(in.get(), &st) != 0)
        return false;
    Fd out = createTemporary(target, temporary);
    if (!out.valid())
        return false;
    std::vector<char> buffer;
    const ByteCopy copied = copyBytes(
        in.get(), out.get(), st.st_size, buffer, [] { return false; }, [](qint64) {});
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    if (copied.outcome == ByteCopy::Done && ::fchmod(out.get(), st.st_mode & 0777) == 0 &&
        ::futimens(out.get(), times) == 0 && ::fsync(out.get()) == 0 && out.close() == 0)
        return true;
    const int error = copied.outcome == ByteCopy::Done ? errno : copied.error;
    ::unlink(temporary.constData());
    errno = error;
    return false;
}

// Puts the kept old content under the target's name in one step.
bool bringBack(const QByteArray& kept, const struct stat& keptSt, const QByteArray& target,
               const struct stat& now) {
    if (keptSt.st_dev == now.st_dev)
        return ::rename(kept.constData(), target.constData()) == 0;
    QByteArray temporary;
    if (!copyBack(kept, target, temporary))
        return false;
    if (::rename(temporary.constData(), target.constData()) != 0) {
        const int error = errno;
        ::unlink(temporary.constData());
        errno = error;
        return false;
    }
    ::unlink(kept.constData());
    return true;
}

std::optional<QString> undoReplaced(const JournalEntry& entry, Trash& trash, bool dryRun) {
    struct stat now {};
    if (::lstat(entry.target.constData(), &now) != 0)
        return ChangedText();
    if (entry.old.matches(now)) {
        if (!dryRun)
            finishRestore(entry, now);
        return std::nullopt;
    }
    if (!entry.written.matches(now))
        return ChangedText();
    const Paths kept = entryPaths(entry.trashFolder, entry.trashName);
    struct stat keptSt {};
    if (entry.trashName.isEmpty() || ::lstat(kept.file.constData(), &keptSt) != 0 ||
        !S_ISREG(keptSt.st_mode))
        return NotInTrashText();
    if (dryRun)
        return std::nullopt;

    const Trash::Place place = trash.placeFor(parentOf(entry.target), now.st_dev);
    if (place.dir < 0)
        return QStringLiteral("今の内容をごみ箱に入れられないため、戻しませんでした");
    Trash::Entry current;
    QString error;
    if (!trash.keep(place, entry.target, current, error))
        return error;
    const Paths mine = entryPaths(trash.path(current.dir), current.name);
    // Finished before the rename: a kill in between leaves a second copy in the trash, never
    // one too few.
    trash.finish(current);
    struct stat last {};
    const bool unchanged =
        ::lstat(entry.target.constData(), &last) == 0 && entry.written.matches(last);
    if (!unchanged || !bringBack(kept.file, keptSt, entry.target, now)) {
        const int failure = errno;
        ::unlink(mine.file.constData());
        ::unlink(mine.info.constData());
        return unchanged ? withError(QStringLiteral("元に戻せません"), failure) : ChangedText();
    }
    ::unlink(kept.info.constData());
    syncFolder(parentOf(entry.target));
    syncFolder(entry.trashFolder + "/info");
    syncFolder(trash.path(place.dir) + "/files");
    syncFolder(trash.path(place.dir) + "/info");
    return std::nullopt;
}

std::optional<QString> undoTimeSet(const JournalEntry& entry, bool dryRun) {
    struct stat now {};
    if (::lstat(entry.target.constData(), &now) != 0)
        return ChangedText();
    if (entry.old.matches(now))
        return std::nullopt;
    if (!entry.written.matches(now))
        return ChangedText();
    if (dryRun)
        return std::nullopt;
    const struct timespec times[2] = {
        {0, UTIME_OMIT},
        {time_t(entry.old.modifiedNs / 1'000'000'000), long(entry.old.modifiedNs % 1'000'000'000)}};
    if (::utimensat(AT_FDCWD, entry.target.constData(), times, AT_SYMLINK_NOFOLLOW) != 0)
        return withError(QStringLiteral("更新日時を戻せません"), errno);
    return std::nullopt;
}

} // namespace

Result run(const JournalRun& run, bool dryRun) {
    Trash trash;
    // The trashes of the run's targets are known first, so that their cleanup takes back what
    // an undo killed half-way left.
    for (const JournalEntry& entry : run.entries)
        (void)trash.placeFor(parentOf(entry.target), entry.written.device);
    if (!dryRun)
        trash.cleanUp();
    Result result;
    for (int i = 0; i < run.entries.size(); ++i) {
        if (run.undoneEntries.contains(i))
            continue;
        const JournalEntry& entry = run.entries[i];
        const std::optional<QString> left = entry.kind == JournalEntry::Kind::Replaced
                                                ? undoReplaced(entry, trash, dryRun)
                                                : undoTimeSet(entry, dryRun);
        if (left) {
            result.left.append({entry.target, *left});
            continue;
        }
        result.restored.append(entry.target);
        if (!dryRun)
            CopyJournal::markUndone(run.path, i);
    }
    if (!dryRun)
        CopyJournal::markUndone(run.path, -1);
    return result;
}

} // namespace Undo
