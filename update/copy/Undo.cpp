#include "update/copy/Undo.h"

#include "components/files/paths/FileNames.h"
#include "components/files/paths/TimeText.h"
#include "update/copy/ByteCopy.h"
#include "update/copy/CopyRules.h"
#include "update/copy/Temporaries.h"
#include "update/copy/Trash.h"

#include <QHash>
#include <QMap>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <tuple>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

namespace Undo {

QString ChangedText() {
    return QStringLiteral("変更されているため戻しませんでした");
}

QString NotInTrashText() {
    return QStringLiteral("ごみ箱にありません");
}

QString ConfirmText(const JournalRun& run) {
    return QStringLiteral("最後のコピーを元に戻します\n%1 のコピー（%2 ファイル）")
        .arg(timeText(run.time.toLocalTime()))
        .arg(run.entries.size());
}

QString OutcomeText(const Result& result) {
    if (result.left.isEmpty() && !result.cancelled)
        return QStringLiteral("元に戻しました");
    QString text =
        result.cancelled
            ? QStringLiteral("元に戻すのを中断しました。残りは「最後のコピーを元に戻す」で"
                             "元に戻せます")
            : QStringLiteral("一部を元に戻せませんでした");
    for (const Left& left : result.left)
        text += u'\n' + FileNames::displayText(FileNames::fromBytes(left.target)) +
                QStringLiteral(": ") + left.reason;
    return text;
}

namespace {

struct Paths {
    QByteArray file;
    QByteArray info;
};

Paths entryPaths(const QByteArray& folder, const QByteArray& name) {
    return {folder + "/files/" + name, folder + "/info/" + name + ".trashinfo"};
}

// How finely the file system of `path` keeps modification times (TimeStepOf).
qint64 timeStepAt(const QByteArray& path) {
    struct statfs fs {};
    return TimeStepOf(::statfs(path.constData(), &fs) == 0 ? qint64(fs.f_type) : 0);
}

void syncFolders(const QSet<QByteArray>& dirs) {
    for (const QByteArray& dir : dirs) {
        Fd fd(::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (fd.valid())
            (void)::fsync(fd.get());
    }
}

// The old content of an entry that a kill left without its place in the trash, by its
// identity: the trash of the target's file system holds it as a hard link of the old target.
class TrashLookup final {
public:
    explicit TrashLookup(Trash& trash)
        : m_trash(trash) {}

    std::optional<std::pair<QByteArray, QByteArray>> find(const JournalEntry& entry) {
        const Trash::Place place = m_trash.placeFor(parentOf(entry.target), entry.old.device);
        if (place.dir < 0 || place.otherFileSystem)
            return std::nullopt;
        const QByteArray folder = m_trash.path(place.dir);
        if (!m_read.contains(folder))
            read(folder);
        const auto it = m_names.constFind({folder, entry.old.inode});
        if (it == m_names.constEnd())
            return std::nullopt;
        return std::pair{folder, *it};
    }

private:
    void read(const QByteArray& folder) {
        m_read.insert(folder);
        const QByteArray files = folder + "/files";
        DIR* dir = ::opendir(files.constData());
        if (dir == nullptr)
            return;
        while (const dirent* item = ::readdir(dir)) {
            struct stat st {};
            if (item->d_name[0] != '.' &&
                ::fstatat(::dirfd(dir), item->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0)
                m_names.insert({folder, st.st_ino}, QByteArray(item->d_name));
        }
        ::closedir(dir);
    }

    Trash& m_trash;
    QSet<QByteArray> m_read;
    QHash<std::pair<QByteArray, ino_t>, QByteArray> m_names;
};

// One target on its way back.
struct Job {
    int index = 0;
    const JournalEntry* entry = nullptr;
    struct stat now {};
    Paths kept;
    struct stat keptSt {};
    Paths mine;          // where the current content went
    qint64 timeStep = 0; // of the target's file system
};

// The old content that an earlier undo put back, or that a killed copy never replaced: what is
// left of its trash entry goes, and nothing of the user's.
void finishRestore(const Paths& kept, const struct stat& now) {
    struct stat st {};
    if (::lstat(kept.file.constData(), &st) != 0) {
        ::unlink(kept.info.constData());
    } else if (st.st_dev == now.st_dev && st.st_ino == now.st_ino) {
        ::unlink(kept.file.constData());
        ::unlink(kept.info.constData());
    }
}

// What to do with a replaced target: nothing when it is already old, a reason when it is left,
// else the job is filled in.
std::optional<QString> prepare(const JournalEntry& entry, TrashLookup& lookup, bool dryRun,
                               Job& job, bool& alreadyOld) {
    alreadyOld = false;
    if (::lstat(entry.target.constData(), &job.now) != 0)
        return ChangedText();
    job.timeStep = timeStepAt(entry.target);
    QByteArray folder = entry.trashFolder;
    QByteArray name = entry.trashName;
    if (name.isEmpty()) {
        if (const auto found = lookup.find(entry))
            std::tie(folder, name) = *found;
    }
    job.kept = entryPaths(folder, name);
    if (entry.old.matches(job.now, job.timeStep)) {
        alreadyOld = true;
        if (!dryRun && !name.isEmpty())
            finishRestore(job.kept, job.now);
        return std::nullopt;
    }
    if (!entry.written.matches(job.now, job.timeStep))
        return ChangedText();
    if (name.isEmpty() || ::lstat(job.kept.file.constData(), &job.keptSt) != 0 ||
        !S_ISREG(job.keptSt.st_mode))
        return NotInTrashText();
    return std::nullopt;
}

// Puts the kept old content under the target's name in one step.
bool bringBack(const Job& job, const std::function<bool()>& stopped) {
    const QByteArray& target = job.entry->target;
    if (job.keptSt.st_dev == job.now.st_dev)
        return ::rename(job.kept.file.constData(), target.constData()) == 0;
    // Old content that had to be copied to a trash on another file system is copied back.
    Fd in(::open(job.kept.file.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    QByteArray temporary;
    if (!in.valid() || !copyToTemporary(in.get(), job.keptSt, target, temporary, stopped))
        return false;
    if (::rename(temporary.constData(), target.constData()) != 0) {
        const int error = errno;
        ::unlink(temporary.constData());
        errno = error;
        return false;
    }
    ::unlink(job.kept.file.constData());
    return true;
}

std::optional<QString> undoTimeSet(const JournalEntry& entry, bool dryRun) {
    struct stat now {};
    if (::lstat(entry.target.constData(), &now) != 0)
        return ChangedText();
    const qint64 step = timeStepAt(entry.target);
    if (entry.old.matches(now, step))
        return std::nullopt;
    if (!entry.written.matches(now, step))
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

// The whole undo of a run's targets that are ready: first every current content into the trash,
// made durable with one sync per folder, then the renames, then one sync of their folders. A
// cancel drops the trash entries of the current contents that stay.
class Restore final {
public:
    Restore(Trash& trash, const Control& control, QMap<int, QString>& left, QList<int>& done)
        : m_trash(trash)
        , m_control(control)
        , m_left(left)
        , m_done(done) {}

    void run(QList<Job>& jobs) {
        QList<Job*> kept;
        for (Job& job : jobs) {
            if (!cancelled() && keepCurrent(job))
                kept.append(&job);
        }
        syncFolders(m_trashFolders);
        QSet<QByteArray> folders;
        for (int i = 0; i < kept.size(); ++i) {
            const Job& job = *kept[i];
            if (m_control.progress)
                m_control.progress(i, int(kept.size()));
            if (cancelled()) {
                dropMine(job);
                continue;
            }
            if (putBack(job)) {
                m_done.append(job.index);
                folders.insert(parentOf(job.entry->target));
                folders.insert(parentOf(job.kept.info));
            }
        }
        syncFolders(folders);
    }

private:
    bool cancelled() const { return m_control.cancel != nullptr && m_control.cancel->load(); }

    static void dropMine(const Job& job) {
        ::unlink(job.mine.file.constData());
        ::unlink(job.mine.info.constData());
    }

    bool keepCurrent(Job& job) {
        const JournalEntry& entry = *job.entry;
        const Trash::Place place = m_trash.placeFor(parentOf(entry.target), job.now.st_dev);
        if (place.dir < 0) {
            m_left.insert(job.index,
                          QStringLiteral("今の内容をごみ箱に入れられないため、戻しませんでした"));
            return false;
        }
        Trash::Entry current;
        QString error;
        if (!m_trash.reserve(place, entry.target, current, error) ||
            !m_trash.fill(current, entry.target, error)) {
            m_left.insert(job.index, error);
            return false;
        }
        job.mine = entryPaths(m_trash.path(current.dir), current.name);
        m_trashFolders << m_trash.path(current.dir) + "/files"
                       << m_trash.path(current.dir) + "/info";
        // Finished before the rename: a kill in between leaves a second copy in the trash, never
        // one too few.
        m_trash.finish(current);
        return true;
    }

    bool putBack(const Job& job) {
        struct stat last {};
        const bool unchanged = ::lstat(job.entry->target.constData(), &last) == 0 &&
                               job.entry->written.matches(last, job.timeStep);
        if (unchanged && bringBack(job, [this] { return cancelled(); })) {
            ::unlink(job.kept.info.constData());
            return true;
        }
        const int failure = errno;
        dropMine(job);
        // Stopped in the middle of its copy back: not done, and not left either.
        if (!(unchanged && failure == ECANCELED && cancelled()))
            m_left.insert(job.index, unchanged
                                         ? withError(QStringLiteral("元に戻せません"), failure)
                                         : ChangedText());
        return false;
    }

    Trash& m_trash;
    const Control& m_control;
    QMap<int, QString>& m_left;
    QList<int>& m_done;
    QSet<QByteArray> m_trashFolders;
};

} // namespace

Result run(const JournalRun& run, bool dryRun, const Control& control) {
    Trash trash;
    // The trashes of the run's targets are known first, so that their cleanup takes back what
    // an undo killed half-way left.
    for (const JournalEntry& entry : run.entries)
        (void)trash.placeFor(parentOf(entry.target), entry.written.device);
    std::optional<TemporaryRecordScope> record;
    if (!dryRun) {
        record.emplace();
        // A copy killed between its exchange and the trash left the old content beside its
        // target: it goes back first, so that the target reads as old and nothing as missing.
        recoverKilledCopies();
        trash.cleanUp();
    }
    TrashLookup lookup(trash);
    QMap<int, QString> left;
    QList<int> done;
    QList<Job> jobs;
    const auto cancelled = [&control] {
        return control.cancel != nullptr && control.cancel->load();
    };
    for (int i = 0; i < run.entries.size() && !cancelled(); ++i) {
        if (run.undoneEntries.contains(i))
            continue;
        const JournalEntry& entry = run.entries[i];
        Job job;
        job.index = i;
        job.entry = &entry;
        bool alreadyOld = false;
        const std::optional<QString> reason = entry.kind == JournalEntry::Kind::Replaced
                                                  ? prepare(entry, lookup, dryRun, job, alreadyOld)
                                                  : undoTimeSet(entry, dryRun);
        if (reason)
            left.insert(i, *reason);
        else if (alreadyOld || entry.kind == JournalEntry::Kind::TimeSet || dryRun)
            done.append(i);
        else
            jobs.append(job);
    }
    if (!dryRun)
        Restore(trash, control, left, done).run(jobs);

    std::sort(done.begin(), done.end());
    Result result;
    // A cancel that came once every target was through stopped nothing.
    result.cancelled =
        cancelled() && done.size() + left.size() < run.entries.size() - run.undoneEntries.size();
    for (const int i : std::as_const(done))
        result.restored.append(run.entries[i].target);
    for (auto it = left.constBegin(); it != left.constEnd(); ++it)
        result.left.append({run.entries[it.key()].target, it.value()});
    if (!dryRun)
        CopyJournal::markUndone(run.path, done, !result.cancelled);
    return result;
}

} // namespace Undo
