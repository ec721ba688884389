#include "update/copy/CopyBatch.h"

#include "components/base/TimeText.h"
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

} // namespace

TargetState TargetState::of(const QByteArray& path) {
    struct stat st {};
    if (::stat(path.constData(), &st) != 0)
        return {};
    return {true, st.st_dev, st.st_ino, st.st_size, st.st_mtim};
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

QList<CopyBatch::Outcome> CopyBatch::commit(Folders& folders) {
    QList<Outcome> outcomes;
    const QList<int> synced = syncAll(folders, outcomes);
    const QList<int> renamed = renameAll(synced, outcomes);
    verifyAll(folders, renamed, outcomes);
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

QList<int> CopyBatch::renameAll(const QList<int>& synced, QList<Outcome>& outcomes) {
    QList<int> renamed;
    for (const int at : synced) {
        PendingCopy& p = m_pending[size_t(at)];
        // An edit made since the check is the user's newer work: it stays, the copy goes.
        if (!(TargetState::of(p.target) == p.checked)) {
            ::unlink(p.temporary.constData());
            outcomes.append({p.index, QStringLiteral("コピー先がコピー中に変更されたため、"
                                                     "置き換えませんでした")});
        } else if (::rename(p.temporary.constData(), p.target.constData()) != 0) {
            const int error = errno;
            ::unlink(p.temporary.constData());
            outcomes.append(
                {p.index, withError(QStringLiteral("コピー先を置き換えられません"), error)});
        } else {
            renamed.append(at);
        }
        p.hold.reset();
    }
    return renamed;
}

// The renames are durable once their folders are; then each target must show the source's time.
void CopyBatch::verifyAll(Folders& folders, const QList<int>& renamed, QList<Outcome>& outcomes) {
    QHash<QByteArray, int> dirError;
    for (const int at : renamed)
        dirError.insert(m_pending[size_t(at)].dir, 0);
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
                 withError(QStringLiteral("コピーしましたが、フォルダーを保存できません"), error)});
        } else if (::stat(p.target.constData(), &st) != 0) {
            outcomes.append(
                {p.index, withError(QStringLiteral("コピーしましたが、確認できません"), errno)});
        } else if (!TimeKept(nanosecondsOf(p.modified), nanosecondsOf(st.st_mtim), p.timeStepNs)) {
            outcomes.append({p.index, timeNotKept(st.st_mtim, p.modified)});
        } else {
            outcomes.append({p.index, QString()});
        }
    }
}
