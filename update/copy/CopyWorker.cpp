#include "update/copy/CopyWorker.h"

#include "components/files/paths/FileNames.h"
#include "components/files/paths/SameContent.h"
#include "update/copy/ByteCopy.h"
#include "update/copy/CopyBatch.h"
#include "update/copy/SystemFiles.h"
#include "update/copy/Temporaries.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

// What the worker knows of one pair before it copies.
struct CopyWorker::Job {
    QByteArray source;
    QByteArray target; // with a symbolic link resolved: the link stays, its file is replaced
    QString targetError;
    qint64 size = 0;
    bool trashLooked = false;
    Trash::Place trash;
    enum class Keep { InTrash, Without, Skip } keep = Keep::InTrash;
};

// The target as it was when its pair began; `st` is valid where `state` says it exists.
struct CopyWorker::TargetCheck {
    struct stat st {};
    TargetState state;
};

// The state of one run on the copying thread.
struct CopyWorker::Work {
    std::vector<Job> jobs;
    Folders folders;
    Trash trash;
    CopyJournal journal;
    CopyBatch batch;
    std::vector<char> buffer;
    qint64 bytesTotal = 0;
    qint64 bytesDone = 0;
    int filesDone = 0;
    enum class Policy { Ask, ReplaceAll, KeepAll } policy = Policy::Ask;
};

CopyWorker::CopyWorker(FileCopier& copier, const std::atomic_bool& cancel)
    : m_copier(copier)
    , m_cancel(cancel) {}

void CopyWorker::ask(Question question) {
    // An answer given before this question was asked is not its answer.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    m_asked = question;
    m_answered = false;
}

bool CopyWorker::waitFor() {
    QEventLoop loop;
    m_wait = &loop;
    while (!m_answered && !cancelled())
        loop.exec();
    m_wait = nullptr;
    m_asked = Question::None;
    return m_answered;
}

bool CopyWorker::answers(Question question) {
    if (m_asked != question || m_answered)
        return false;
    m_answered = true;
    wake();
    return true;
}

void CopyWorker::takeReplaceAnswer(ReplaceAnswer answer) {
    if (answers(Question::Replace))
        m_replaceAnswer = answer;
}

void CopyWorker::takeTrashAnswer(bool replaceWithoutTrash) {
    if (answers(Question::Trash))
        m_withoutTrash = replaceWithoutTrash;
}

void CopyWorker::wake() {
    if (m_wait != nullptr)
        m_wait->quit();
}

void CopyWorker::fail(int index, const QString& reason) {
    const CopyFailure failure{m_order.pairs[index].source, m_order.pairs[index].target, reason};
    m_report.failures.append(failure);
    emit m_copier.fileFailed(failure);
}

void CopyWorker::skip(int index, const QString& reason) {
    m_report.skipped.append({m_order.pairs[index].source, m_order.pairs[index].target, reason});
}

void CopyWorker::copy() {
    m_report = {};
    const TemporaryRecordScope record;
    Work work;
    work.batch.setJournal(&work.journal);
    plan(work);
    // A copy killed earlier leaves its temporaries beside the targets, and maybe an old content
    // swapped out; this is where they go, and it goes back.
    recoverKilledCopies();
    for (const QByteArray& dir : work.folders.paths())
        removeStaleTemporaries(dir);
    work.trash.cleanUp();
    askAboutTrash(work);

    const QList<CopyPair>& pairs = m_order.pairs;
    const int total = int(pairs.size());
    for (int i = 0; i < total && !cancelled(); ++i) {
        emit m_copier.fileStarted(i, pairs[i].source, pairs[i].target);
        emit m_copier.progress(work.filesDone, total, work.bytesDone, work.bytesTotal);
        const Step step = copyOne(work, i);
        if (step == Step::Stop)
            break;
        ++work.filesDone;
        work.bytesDone += work.jobs[size_t(i)].size;
        if (step == Step::Queued) {
            emit m_copier.progress(work.filesDone, total, work.bytesDone, work.bytesTotal);
            if (work.batch.isFull())
                commit(work);
        }
    }
    // Finished temporaries are put in place even after a cancel: only the pair in hand is dropped.
    commit(work);
    emit m_copier.progress(work.filesDone, total, work.bytesDone, work.bytesTotal);
    m_report.cancelled = cancelled();
    m_order = {};
    emit done(std::exchange(m_report, {}));
}

void CopyWorker::plan(Work& work) {
    work.jobs.resize(size_t(m_order.pairs.size()));
    for (qsizetype i = 0; i < m_order.pairs.size(); ++i) {
        Job& job = work.jobs[size_t(i)];
        job.source = systemPath(m_order.pairs[i].source);
        job.target = systemPath(m_order.pairs[i].target);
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
        work.bytesTotal += job.size;
        // A target that is no link is known from its lstat; a link's file needs a stat of its own.
        bool found = ::lstat(job.target.constData(), &st) == 0;
        if (found && S_ISLNK(st.st_mode)) {
            if (char* resolved = ::realpath(job.target.constData(), nullptr)) {
                job.target = resolved;
                std::free(resolved);
                found = ::stat(job.target.constData(), &st) == 0;
            } else {
                job.targetError =
                    withError(QStringLiteral("コピー先のリンク先を開けません"), errno);
                found = false;
            }
        }
        if (found && S_ISREG(st.st_mode))
            lookForTrash(work, job, st.st_dev);
        work.folders.add(parentOf(job.target));
    }
}

void CopyWorker::lookForTrash(Work& work, Job& job, dev_t device) {
    job.trashLooked = true;
    job.trash = work.trash.placeFor(parentOf(job.target), device);
}

// Asked once, before anything is replaced: the pairs whose old files no trash can take are
// replaced without keeping them, or skipped.
void CopyWorker::askAboutTrash(Work& work) {
    QStringList targets;
    for (qsizetype i = 0; i < m_order.pairs.size(); ++i) {
        const Job& job = work.jobs[size_t(i)];
        if (job.trashLooked && job.trash.dir < 0)
            targets.append(m_order.pairs[i].target);
    }
    if (targets.isEmpty())
        return;
    // Nobody to ask: an old file is never lost unasked.
    bool withoutTrash = false;
    if (m_order.askTrash) {
        ask(Question::Trash);
        emit m_copier.trashQuestion(targets);
        withoutTrash = waitFor() && m_withoutTrash;
    }
    const Job::Keep keep = withoutTrash ? Job::Keep::Without : Job::Keep::Skip;
    for (Job& job : work.jobs) {
        if (job.trashLooked && job.trash.dir < 0)
            job.keep = keep;
    }
}

CopyWorker::Step CopyWorker::copyOne(Work& work, int index) {
    const Job& job = work.jobs[size_t(index)];
    if (!job.targetError.isEmpty()) {
        fail(index, job.targetError);
        return Step::Next;
    }
    if (job.keep == Job::Keep::Skip) {
        skip(index, QStringLiteral("元のファイルをごみ箱に残せないため、置き換えませんでした"));
        return Step::Next;
    }
    Fd in;
    struct stat source {};
    if (!openSource(job, index, in, source))
        return Step::Next;
    // The replace question must see what an earlier pair to the same target left there.
    if (work.batch.holds(job.target))
        commit(work);
    TargetCheck target;
    if (!checkTarget(work, index, source, target))
        return Step::Next;
    if (target.state.exists &&
        !TargetIsOlder(toDateTime(target.st.st_mtim), toDateTime(source.st_mtim))) {
        const Step decided = decideReplace(work, index, source, target);
        if (decided != Step::Queued)
            return decided;
    } else if (target.state.exists && target.st.st_size == source.st_size) {
        const Step same = setTimeIfSame(work, index, source, target);
        if (same != Step::Queued)
            return same;
    }
    Step step = writeTemporary(work, index, in.get(), source, target, work.batch.isEmpty());
    // The renames put the old targets' room back, which the pairs before may be holding twice.
    if (step == Step::NoRoom) {
        commit(work);
        if (::lseek(in.get(), 0, SEEK_SET) != 0) {
            fail(index, withError(QStringLiteral("コピー元を読めません"), errno));
            return Step::Next;
        }
        step = writeTemporary(work, index, in.get(), source, target, true);
    }
    return step;
}

bool CopyWorker::openSource(const Job& job, int index, Fd& in, struct stat& source) {
    // O_NONBLOCK: a FIFO in place of the source must not hang the copy at open.
    in = Fd(::open(job.source.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!in.valid() || ::fstat(in.get(), &source) != 0) {
        fail(index, errno == ENOENT ? QStringLiteral("コピー元がありません")
                                    : withError(QStringLiteral("コピー元を開けません"), errno));
        return false;
    }
    if (!S_ISREG(source.st_mode)) {
        fail(index, QStringLiteral("コピー元が通常のファイルではありません"));
        return false;
    }
    ::fcntl(in.get(), F_SETFL, ::fcntl(in.get(), F_GETFL) & ~O_NONBLOCK);
    return true;
}

bool CopyWorker::checkTarget(Work& work, int index, const struct stat& source,
                             TargetCheck& target) {
    Job& job = work.jobs[size_t(index)];
    if (::stat(job.target.constData(), &target.st) != 0) {
        if (errno == ENOENT)
            return true;
        fail(index, withError(QStringLiteral("コピー先を確認できません"), errno));
        return false;
    }
    if (!S_ISREG(target.st.st_mode)) {
        fail(index, QStringLiteral("コピー先が通常のファイルではありません"));
        return false;
    }
    if (target.st.st_dev == source.st_dev && target.st.st_ino == source.st_ino) {
        fail(index, QStringLiteral("コピー元とコピー先が同じファイルのため、コピーしませんでした"));
        return false;
    }
    target.state = TargetState::of(target.st);
    // A target that was not there when the user could have been asked about the trash.
    if (!job.trashLooked) {
        lookForTrash(work, job, target.st.st_dev);
        if (job.trash.dir < 0) {
            skip(index, QStringLiteral("元のファイルをごみ箱に残せないため、置き換えませんでした"));
            return false;
        }
    }
    return true;
}

ReplaceAnswer CopyWorker::askReplace(Work& work, int index, const struct stat& source,
                                     const TargetCheck& target) {
    // Nobody to ask: a newer target is never replaced unasked.
    if (!m_order.askReplace)
        return ReplaceAnswer::No;
    ask(Question::Replace);
    emit m_copier.replaceQuestion({index, m_order.pairs[index].source,
                                   pathText(work.jobs[size_t(index)].target), source.st_size,
                                   target.st.st_size, toDateTime(source.st_mtim),
                                   toDateTime(target.st.st_mtim)});
    // The answer Cancel has cancelled already (FileCopier::answerReplace).
    return waitFor() ? m_replaceAnswer : ReplaceAnswer::Cancel;
}

// For a target that is not older: Queued to go on with the copy, Next when it is kept.
CopyWorker::Step CopyWorker::decideReplace(Work& work, int index, const struct stat& source,
                                           const TargetCheck& target) {
    using Policy = Work::Policy;
    const ReplaceAnswer answer = work.policy == Policy::Ask
                                     ? askReplace(work, index, source, target)
                                 : work.policy == Policy::KeepAll ? ReplaceAnswer::No
                                                                  : ReplaceAnswer::Yes;
    if (answer == ReplaceAnswer::Cancel)
        return Step::Stop;
    if (answer == ReplaceAnswer::YesToAll)
        work.policy = Policy::ReplaceAll;
    if (answer == ReplaceAnswer::NoToAll)
        work.policy = Policy::KeepAll;
    if (answer == ReplaceAnswer::No || answer == ReplaceAnswer::NoToAll) {
        skip(index, QStringLiteral("コピー先がコピー元より新しいか同じ日時のため、置き換えません"
                                   "でした"));
        return Step::Next;
    }
    return Step::Queued;
}

// For an older target of the source's size: Next when it held the source's bytes and took the
// source's times (or that failed), Queued to copy it as any other.
CopyWorker::Step CopyWorker::setTimeIfSame(Work& work, int index, const struct stat& source,
                                           const TargetCheck& target) {
    const Job& job = work.jobs[size_t(index)];
    const SameContent::Outcome same = SameContent::compare(
        FileNames::fromBytes(job.source), FileNames::fromBytes(job.target), &m_cancel);
    if (cancelled())
        return Step::Stop;
    if (!same.same)
        return Step::Queued;
    // An edit made since the check is the user's newer work: its time stays as it is.
    struct stat now {};
    if (::lstat(job.target.constData(), &now) != 0 || !(TargetState::of(now) == target.state)) {
        fail(index, QStringLiteral("コピー先がコピー中に変更されたため、置き換えませんでした"));
        return Step::Next;
    }
    // The journal holds the old time before it changes, so that the undo can set it back; a
    // time it cannot hold is not changed.
    const int number = work.journal.recordTimeSet(job.target, now, source.st_mtim);
    if (number < 0) {
        fail(index, work.journal.failureText());
        return Step::Next;
    }
    const struct timespec times[2] = {source.st_atim, source.st_mtim};
    if (::utimensat(AT_FDCWD, job.target.constData(), times, 0) != 0) {
        fail(index, withError(QStringLiteral("コピー先の更新日時を設定できません"), errno));
        return Step::Next;
    }
    work.journal.recordWritten(number, now, job.target);
    ++m_report.timeOnly;
    emit m_copier.fileTimeSet(index);
    return Step::Next;
}

namespace {

// Whether the source is still what it was when its copy began: a file rewritten or truncated
// meanwhile would leave a copy that is neither its old nor its new content. A deleted source
// is told apart, since its copy is of no file there is any more.
enum class SourceNow { Unchanged, Changed, Gone };
SourceNow sourceNow(int in, const struct stat& atStart) {
    struct stat now {};
    if (::fstat(in, &now) != 0 || now.st_nlink == 0)
        return SourceNow::Gone;
    return now.st_size == atStart.st_size && sameTime(now.st_mtim, atStart.st_mtim) &&
                   sameTime(now.st_ctim, atStart.st_ctim)
               ? SourceNow::Unchanged
               : SourceNow::Changed;
}

bool isNoRoom(int error) {
    return error == ENOSPC || error == EDQUOT;
}

} // namespace

// A write that failed; on a full disk that also keeps the replaced files' old copies, that is
// said, since the room they take is what is missing.
QString CopyWorker::writeFailure(const Job& job, int error) {
    if (error == ENOENT)
        return QStringLiteral("コピー先のフォルダがありません");
    QString reason = withError(QStringLiteral("コピー先に書き込めません"), error);
    if (isNoRoom(error) && job.trashLooked && job.keep == Job::Keep::InTrash &&
        job.trash.dir >= 0 && !job.trash.otherFileSystem)
        reason +=
            QStringLiteral("\n置き換えた元のファイルはごみ箱に残るため、その分の空きが必要です。");
    return reason;
}

// Copies the pair into a new temporary and queues it for the commit. With `lastTry` false, a
// full disk gives NoRoom and no failure, so that the caller can commit and try once more.
CopyWorker::Step CopyWorker::writeTemporary(Work& work, int index, int in,
                                            const struct stat& source, const TargetCheck& target,
                                            bool lastTry) {
    const Job& job = work.jobs[size_t(index)];
    QByteArray temporary;
    Fd out = createTemporary(job.target, temporary);
    if (!out.valid()) {
        if (!lastTry && isNoRoom(errno))
            return Step::NoRoom;
        fail(index, writeFailure(job, errno));
        return Step::Next;
    }
    const int total = int(m_order.pairs.size());
    const ByteCopy copy = copyBytes(
        in, out.get(), source.st_size, work.buffer, [this] { return cancelled(); },
        [&](qint64 written) {
            emit m_copier.progress(work.filesDone, total, work.bytesDone + qMin(written, job.size),
                                   work.bytesTotal);
        });
    const SourceNow now =
        copy.outcome == ByteCopy::Done ? sourceNow(in, source) : SourceNow::Unchanged;
    if (copy.outcome != ByteCopy::Done || now != SourceNow::Unchanged) {
        out.reset();
        ::unlink(temporary.constData());
        if (copy.outcome == ByteCopy::Cancelled)
            return Step::Stop;
        if (now == SourceNow::Gone)
            fail(index, QStringLiteral("コピー元がありません"));
        else if (copy.outcome == ByteCopy::Done)
            fail(index, QStringLiteral("コピー中にコピー元が変更されました"));
        else if (copy.outcome == ByteCopy::ReadError)
            fail(index, withError(QStringLiteral("コピー元を読めません"), copy.error));
        else if (!lastTry && isNoRoom(copy.error))
            return Step::NoRoom;
        else
            fail(index, writeFailure(job, copy.error));
        return Step::Next;
    }
    return finishTemporary(work, index, std::move(out), temporary, source, target, copy.written);
}

// Gives the written temporary the source's permission bits and times and queues it.
CopyWorker::Step CopyWorker::finishTemporary(Work& work, int index, Fd out,
                                             const QByteArray& temporary, const struct stat& source,
                                             const TargetCheck& target, qint64 written) {
    const auto abandon = [&](const QString& reason, int error) {
        out.reset();
        ::unlink(temporary.constData());
        fail(index, withError(reason, error));
        return Step::Next;
    };
    struct stat made {};
    ::fstat(out.get(), &made);
    struct statfs fs {};
    const qint64 timeStep =
        ::fstatfs(out.get(), &fs) == 0 ? TimeStepOf(qint64(fs.f_type)) : TimeStepOf(0);
    // Replacing the file must not hand it to whoever copies: keep the old owner where allowed.
    if (target.state.exists && (made.st_uid != target.st.st_uid || made.st_gid != target.st.st_gid))
        (void)::fchown(out.get(), target.st.st_uid, target.st.st_gid);
    // Permission bits only: set-user-ID and the like do not travel with a copy.
    (void)::fchmod(out.get(), source.st_mode & 0777);
    const struct timespec times[2] = {source.st_atim, source.st_mtim};
    if (::futimens(out.get(), times) != 0)
        return abandon(QStringLiteral("コピー先の更新日時を設定できません"), errno);
    Fd hold = holdTemporary(out.get());
    if (!hold.valid())
        return abandon(QStringLiteral("コピー先に書き込めません"), errno);
    if (const int error = out.close()) {
        ::unlink(temporary.constData());
        fail(index, withError(QStringLiteral("コピー先に書き込めません"), error));
        return Step::Next;
    }
    const Job& job = work.jobs[size_t(index)];
    work.batch.add({index, std::move(hold), target.state,
                    job.keep == Job::Keep::Without ? Trash::Place() : job.trash, temporary,
                    job.target, parentOf(job.target), made.st_dev, source.st_mtim, timeStep,
                    written});
    return Step::Queued;
}

void CopyWorker::commit(Work& work) {
    if (work.batch.isEmpty())
        return;
    emit m_copier.committing();
    for (const CopyBatch::Outcome& outcome :
         work.batch.commit(work.folders, work.trash, m_order.trashHook)) {
        if (outcome.failure.isEmpty()) {
            ++m_report.copied;
            emit m_copier.fileCopied(outcome.index);
        } else
            fail(outcome.index, outcome.failure);
        m_report.trashed += outcome.kept == CopyBatch::Kept::InTrash ||
                            outcome.kept == CopyBatch::Kept::CopiedToTrash;
        m_report.trashedElsewhere += outcome.kept == CopyBatch::Kept::CopiedToTrash;
        m_report.replacedWithoutTrash += outcome.kept == CopyBatch::Kept::NotKept;
    }
}
