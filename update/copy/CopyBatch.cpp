#include "update/copy/CopyBatch.h"

#include "components/files/paths/TimeText.h"
#include "update/copy/CopyRules.h"
#include "update/copy/Temporaries.h"

#include <QHash>

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qint64 BatchBytes = 256 << 20;
constexpr int BatchFiles = 256;

QString timeNotKept(const struct timespec& kept, const struct timespec& source) {
    return QStringLiteral("コピーしましたが、更新日時が保たれませんでした (%1、コピー元は %2)")
        .arg(timeText(toDateTime(kept)), timeText(toDateTime(source)));
}

QString changedReason() {
    return QStringLiteral("コピー先がコピー中に変更されたため、置き換えませんでした");
}

// Why a target that is not as judged is left: its folder gone, or the target itself changed.
QString notAsJudged(const QByteArray& dir) {
    struct stat st {};
    if (::stat(dir.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return QStringLiteral("コピー先のフォルダがありません");
    return changedReason();
}

QString replaceFailure(const PendingCopy& p, int error) {
    if (error == ENOENT)
        return notAsJudged(p.dir);
    if (error == EEXIST)
        return changedReason();
    return withError(QStringLiteral("コピー先を置き換えられません"), error);
}

// The answers of a file system that offers no exchange (or no no-replace rename).
bool unsupported(int error) {
    return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP;
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

void tell(const Trash::Hook& hook, Trash::Point point) {
    if (hook)
        hook(point);
}

// The temporary's name goes only while it is the file this copy wrote: after an exchange it may
// hold a user's.
void dropTemporary(const PendingCopy& p) {
    struct stat held {};
    struct stat named {};
    if (::fstat(p.hold.get(), &held) == 0 && ::lstat(p.temporary.constData(), &named) == 0 &&
        sameFile(held, named))
        ::unlink(p.temporary.constData());
}

CopyBatch::Kept keptOf(const PendingCopy& p) {
    if (!p.checked.exists)
        return CopyBatch::Kept::Nothing;
    if (p.keptIn < 0)
        return CopyBatch::Kept::NotKept;
    return p.trash.otherFileSystem ? CopyBatch::Kept::CopiedToTrash : CopyBatch::Kept::InTrash;
}

// The replace about to happen, as the undo will check it: the temporary is what the target
// becomes.
JournalEntry replacedEntry(const PendingCopy& p) {
    JournalEntry entry;
    entry.target = p.target;
    struct stat made {};
    if (::fstat(p.hold.get(), &made) == 0)
        entry.written = FileIdentity::of(made);
    entry.old = {p.checked.device, p.checked.inode, p.checked.size,
                 nanosecondsOf(p.checked.modified)};
    return entry;
}

} // namespace

TargetState TargetState::of(const struct stat& st) {
    return {true, st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
}

bool TargetState::holdsAsJudged(const struct stat& st) const {
    return exists && st.st_dev == device && st.st_ino == inode && st.st_size == size &&
           sameTime(st.st_mtim, modified);
}

bool operator==(const TargetState& a, const TargetState& b) {
    if (!a.exists || !b.exists)
        return a.exists == b.exists;
    return a.device == b.device && a.inode == b.inode && a.size == b.size &&
           sameTime(a.modified, b.modified) && sameTime(a.changed, b.changed);
}

void CopyBatch::add(PendingCopy copy) {
    m_bytes += copy.bytes;
    m_targets.insert(copy.target);
    m_pending.push_back(std::move(copy));
}

bool CopyBatch::isFull() const {
    return m_bytes >= BatchBytes || m_pending.size() >= BatchFiles;
}

QList<CopyBatch::Outcome> CopyBatch::commit(Folders& folders, Trash& trash,
                                            const Trash::Hook& hook) {
    QList<Outcome> outcomes;
    const QList<int> recorded = recordAll(outcomes);
    const QList<int> synced = syncAll(recorded, folders, outcomes);
    const QList<int> renamed = renameAll(synced, trash, hook, outcomes);
    verifyAll(folders, trash, renamed, outcomes);
    if (m_journal != nullptr)
        (void)m_journal->sync();
    m_pending.clear();
    m_targets.clear();
    m_bytes = 0;
    return outcomes;
}

// Every target to be replaced is in the journal, on disk, before the first rename: one sync for
// the batch. A record the copy does not carry out finds its target as it was. A replace that
// cannot be recorded is not made, since nothing could undo it: its pair fails and says where the
// journal should have gone. Answers the pending copies that go on.
QList<int> CopyBatch::recordAll(QList<Outcome>& outcomes) {
    QList<int> recorded;
    QList<int> replacing;
    for (int at = 0; at < int(m_pending.size()); ++at) {
        PendingCopy& p = m_pending[size_t(at)];
        if (m_journal == nullptr || !p.checked.exists) {
            recorded.append(at);
            continue;
        }
        p.journalEntry = m_journal->record(replacedEntry(p));
        if (p.journalEntry >= 0)
            replacing.append(at);
        else
            drop(p, m_journal->failureText(), outcomes);
    }
    if (!replacing.isEmpty() && !m_journal->sync()) {
        for (const int at : std::as_const(replacing))
            drop(m_pending[size_t(at)], m_journal->failureText(), outcomes);
        replacing.clear();
    }
    recorded += replacing;
    std::sort(recorded.begin(), recorded.end());
    return recorded;
}

void CopyBatch::drop(PendingCopy& p, const QString& failure, QList<Outcome>& outcomes) {
    ::unlink(p.temporary.constData());
    p.hold.reset();
    outcomes.append({p.index, failure});
}

// One sync per file system makes every finished temporary durable before any rename.
QList<int> CopyBatch::syncAll(const QList<int>& recorded, Folders& folders,
                              QList<Outcome>& outcomes) {
    QHash<dev_t, int> syncError;
    for (const int at : recorded) {
        const PendingCopy& p = m_pending[size_t(at)];
        if (syncError.contains(p.device))
            continue;
        const int dir = folders.fd(p.dir);
        syncError[p.device] = dir >= 0 && ::syncfs(dir) == 0 ? 0 : errno;
    }
    QList<int> synced;
    for (const int at : recorded) {
        PendingCopy& p = m_pending[size_t(at)];
        if (const int error = syncError.value(p.device))
            drop(p, withError(QStringLiteral("ディスクに書き込めません"), error), outcomes);
        else
            synced.append(at);
    }
    return synced;
}

QList<int> CopyBatch::renameAll(const QList<int>& synced, Trash& trash, const Trash::Hook& hook,
                                QList<Outcome>& outcomes) {
    QList<int> renamed;
    for (const int at : synced) {
        PendingCopy& p = m_pending[size_t(at)];
        if (replace(p, trash, hook, outcomes)) {
            // Now the user's file: it must not pass for a temporary wherever it is moved later.
            unmarkTemporary(p.hold.get());
            renamed.append(at);
        } else {
            dropTemporary(p);
        }
        p.hold.reset();
    }
    return renamed;
}

// Puts one temporary in place of its target while the target is as judged, its old content kept
// in the trash from what was really replaced. False, with the failure told, when the target
// stays as it is.
bool CopyBatch::replace(PendingCopy& p, Trash& trash, const Trash::Hook& hook,
                        QList<Outcome>& outcomes) {
    if (!p.checked.exists)
        return placeNew(p, hook, outcomes);
    Trash::Entry entry;
    QString error;
    if (p.trash.dir >= 0 && !trash.reserve(p.trash, p.target, entry, error, hook)) {
        outcomes.append({p.index, error});
        return false;
    }
    // An edit made since the check is the user's newer work: it stays, the copy goes.
    struct stat now {};
    if (::lstat(p.target.constData(), &now) != 0 || !(TargetState::of(now) == p.checked)) {
        trash.undo(entry);
        outcomes.append({p.index, notAsJudged(p.dir)});
        return false;
    }
    tell(hook, Trash::Point::Checked);
    if (!exchange(p, now, trash, entry, hook, outcomes))
        return false;
    p.keptIn = entry.dir;
    if (m_journal != nullptr && entry.dir >= 0)
        m_journal->recordKept(p.journalEntry, trash.path(entry.dir), entry.name);
    trash.finish(entry);
    return true;
}

// A target that was not there when its pair began: a file made there since is the user's.
bool CopyBatch::placeNew(PendingCopy& p, const Trash::Hook& hook, QList<Outcome>& outcomes) {
    tell(hook, Trash::Point::Checked);
    const char* from = p.temporary.constData();
    const char* to = p.target.constData();
    if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
        return true;
    int failure = errno;
    if (unsupported(failure)) {
        // Without it, a file made between this look and the rename is lost.
        struct stat st {};
        failure = ::lstat(to, &st) == 0 ? EEXIST : ::rename(from, to) == 0 ? 0 : errno;
        if (failure == 0)
            return true;
    }
    outcomes.append({p.index, replaceFailure(p, failure)});
    return false;
}

// Swaps the new file and the target in one step, then makes sure that what was swapped out is
// the target as judged before its content goes to the trash: an edit saved up to the swap is
// either found here, and put back, or is what the trash keeps.
bool CopyBatch::exchange(PendingCopy& p, const struct stat& old, Trash& trash, Trash::Entry& entry,
                         const Trash::Hook& hook, QList<Outcome>& outcomes) {
    struct stat made {};
    (void)::fstat(p.hold.get(), &made);
    recordExchange(old, made, p.temporary, p.target);
    const char* from = p.temporary.constData();
    const char* to = p.target.constData();
    if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_EXCHANGE) != 0) {
        const int failure = errno;
        if (unsupported(failure))
            return renameOver(p, trash, entry, hook, outcomes);
        trash.undo(entry);
        outcomes.append({p.index, replaceFailure(p, failure)});
        return false;
    }
    // The exchange itself moves the change time on; the rest must be as judged.
    struct stat out {};
    const bool asJudged = ::lstat(from, &out) == 0 && p.checked.holdsAsJudged(out);
    if (asJudged)
        tell(hook, Trash::Point::Swapped);
    QString error;
    if (asJudged && (entry.dir < 0 || trash.fill(entry, p.temporary, error, hook))) {
        // The old content's second name: it is in the trash now, or goes as the user allowed.
        ::unlink(from);
        return true;
    }
    swapBack(p, made, trash, entry);
    outcomes.append({p.index, asJudged ? error : changedReason()});
    return false;
}

// The user's file goes back to its name and the new file is dropped. Where the target is no
// longer the new file (saved over again meanwhile), what was swapped out is kept in the trash
// where one can be had, and left under the temporary's name otherwise.
void CopyBatch::swapBack(PendingCopy& p, const struct stat& made, Trash& trash,
                         Trash::Entry& entry) {
    const char* from = p.temporary.constData();
    const char* to = p.target.constData();
    struct stat now {};
    if (::lstat(to, &now) == 0 && sameFile(now, made) &&
        ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_EXCHANGE) == 0) {
        trash.undo(entry);
        return;
    }
    QString ignored;
    if (entry.dir >= 0 && trash.fill(entry, p.temporary, ignored)) {
        ::unlink(from);
        p.keptIn = entry.dir;
        trash.finish(entry);
    }
}

// Where the file system offers no exchange: the old content is kept first, from the target
// itself, and the target is looked at once more right before the rename. An edit saved by a
// rename in the one system call between that look and the rename is still lost; one written in
// place after a hard link into the trash is kept there, since the trash holds the same file.
bool CopyBatch::renameOver(PendingCopy& p, Trash& trash, Trash::Entry& entry,
                           const Trash::Hook& hook, QList<Outcome>& outcomes) {
    QString error;
    if (entry.dir >= 0 && !trash.fill(entry, p.target, error, hook)) {
        outcomes.append({p.index, error});
        return false;
    }
    struct stat now {};
    if (::lstat(p.target.constData(), &now) != 0 || !p.checked.holdsAsJudged(now)) {
        trash.undo(entry);
        outcomes.append({p.index, notAsJudged(p.dir)});
        return false;
    }
    if (::rename(p.temporary.constData(), p.target.constData()) != 0) {
        const int failure = errno;
        trash.undo(entry);
        outcomes.append({p.index, replaceFailure(p, failure)});
        return false;
    }
    return true;
}

// The renames are durable once their folders are; then each target must show the source's time.
void CopyBatch::verifyAll(Folders& folders, const Trash& trash, const QList<int>& renamed,
                          QList<Outcome>& outcomes) {
    QHash<QByteArray, int> dirError;
    QSet<QByteArray> trashFolders;
    for (const int at : renamed) {
        const PendingCopy& p = m_pending[size_t(at)];
        dirError.insert(p.dir, 0);
        if (p.keptIn >= 0)
            trashFolders << trash.path(p.keptIn) + "/files" << trash.path(p.keptIn) + "/info";
    }
    // A failure here risks only the entries' lasting through a power cut; the copies stand.
    for (const QByteArray& folder : std::as_const(trashFolders)) {
        const int fd = folders.fd(folder);
        if (fd >= 0)
            (void)::fsync(fd);
    }
    for (auto it = dirError.begin(); it != dirError.end(); ++it) {
        const int dir = folders.fd(it.key());
        it.value() = dir >= 0 && ::fsync(dir) == 0 ? 0 : errno;
    }
    for (const int at : renamed) {
        const PendingCopy& p = m_pending[size_t(at)];
        struct stat st {};
        if (const int error = dirError.value(p.dir)) {
            outcomes.append(
                {p.index,
                 withError(QStringLiteral("コピーしましたが、フォルダーを保存できません"), error),
                 keptOf(p)});
        } else if (::stat(p.target.constData(), &st) != 0) {
            outcomes.append({p.index,
                             withError(QStringLiteral("コピーしましたが、確認できません"), errno),
                             keptOf(p)});
        } else if (!TimeKept(nanosecondsOf(p.modified), nanosecondsOf(st.st_mtim), p.timeStepNs)) {
            outcomes.append({p.index, timeNotKept(st.st_mtim, p.modified), keptOf(p)});
        } else {
            outcomes.append({p.index, QString(), keptOf(p)});
        }
    }
}
