#include "update/copy/CopyBatch.h"

#include "components/files/paths/TimeText.h"
#include "update/copy/CopyRules.h"

#include <QHash>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qint64 BatchBytes = 256 << 20;
constexpr int BatchFiles = 256;

QString timeNotKept(const struct timespec& kept, const struct timespec& source) {
    return QStringLiteral("コピーしましたが、更新日時が保たれませんでした (%1、コピー元は %2)")
        .arg(timeText(toDateTime(kept)), timeText(toDateTime(source)));
}

CopyBatch::Kept keptOf(const PendingCopy& p) {
    if (!p.checked.exists)
        return CopyBatch::Kept::Nothing;
    if (p.keptIn < 0)
        return CopyBatch::Kept::NotKept;
    return p.trash.otherFileSystem ? CopyBatch::Kept::CopiedToTrash : CopyBatch::Kept::InTrash;
}

} // namespace

TargetState TargetState::of(const struct stat& st) {
    return {true, st.st_dev, st.st_ino, st.st_size, st.st_mtim};
}

TargetState TargetState::of(const QByteArray& path) {
    struct stat st {};
    if (::stat(path.constData(), &st) != 0)
        return {};
    return of(st);
}

bool operator==(const TargetState& a, const TargetState& b) {
    if (!a.exists || !b.exists)
        return a.exists == b.exists;
    return a.device == b.device && a.inode == b.inode && a.size == b.size &&
           a.modified.tv_sec == b.modified.tv_sec && a.modified.tv_nsec == b.modified.tv_nsec;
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
    const QList<int> synced = syncAll(folders, outcomes);
    const QList<int> renamed = renameAll(synced, trash, hook, outcomes);
    verifyAll(folders, trash, renamed, outcomes);
    m_pending.clear();
    m_targets.clear();
    m_bytes = 0;
    return outcomes;
}

// One sync per file system makes every finished temporary durable before any rename.
QList<int> CopyBatch::syncAll(Folders& folders, QList<Outcome>& outcomes) {
    QHash<dev_t, int> syncError;
    for (const PendingCopy& p : std::as_const(m_pending)) {
        if (syncError.contains(p.device))
            continue;
        const int dir = folders.fd(p.dir);
        syncError[p.device] = dir >= 0 && ::syncfs(dir) == 0 ? 0 : errno;
    }
    QList<int> synced;
    for (int at = 0; at < int(m_pending.size()); ++at) {
        PendingCopy& p = m_pending[size_t(at)];
        if (const int error = syncError.value(p.device)) {
            ::unlink(p.temporary.constData());
            p.hold.reset();
            outcomes.append(
                {p.index, withError(QStringLiteral("ディスクに書き込めません"), error)});
        } else {
            synced.append(at);
        }
    }
    return synced;
}

QList<int> CopyBatch::renameAll(const QList<int>& synced, Trash& trash, const Trash::Hook& hook,
                                QList<Outcome>& outcomes) {
    QList<int> renamed;
    for (const int at : synced) {
        PendingCopy& p = m_pending[size_t(at)];
        if (replace(p, trash, hook, outcomes))
            renamed.append(at);
        else
            ::unlink(p.temporary.constData());
        p.hold.reset();
    }
    return renamed;
}

// Puts one temporary over its target once the target is seen unchanged and its old content is
// kept. False, with the failure told, when the target stays as it is.
bool CopyBatch::replace(PendingCopy& p, Trash& trash, const Trash::Hook& hook,
                        QList<Outcome>& outcomes) {
    // An edit made since the check is the user's newer work: it stays, the copy goes.
    if (!(TargetState::of(p.target) == p.checked)) {
        outcomes.append(
            {p.index, QStringLiteral("コピー先がコピー中に変更されたため、置き換えませんでした")});
        return false;
    }
    Trash::Entry entry;
    QString error;
    if (p.checked.exists && p.trash.dir >= 0 &&
        !trash.keep(p.trash, p.target, entry, error, hook)) {
        outcomes.append({p.index, error});
        return false;
    }
    if (::rename(p.temporary.constData(), p.target.constData()) != 0) {
        const int failure = errno;
        trash.undo(entry);
        outcomes.append(
            {p.index, withError(QStringLiteral("コピー先を置き換えられません"), failure)});
        return false;
    }
    p.keptIn = entry.dir;
    trash.finish(entry);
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
    // The entries were made before the renames; a failure here risks only their lasting through
    // a power cut, and the copies themselves stand.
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
