#pragma once

#include "update/copy/CopyRules.h"
#include "update/copy/Trash.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <memory>

class CopyWorker;

// A pair that was not copied, or not wholly (a target whose time did not stick), and why; or
// one skipped by the user's choice.
struct CopyFailure {
    QString source;
    QString target;
    QString reason;
};

// What the user is asked before a target that is not older than its source is replaced.
struct ReplaceQuestion {
    int index = 0;
    QString source;
    QString target;
    qint64 sourceSize = 0;
    qint64 targetSize = 0;
    QDateTime sourceModified;
    QDateTime targetModified;
};

enum class ReplaceAnswer { Yes, YesToAll, No, NoToAll, Cancel };

// What the end of a copy reports: the pairs that failed, those skipped by the user's choice
// (listed apart: nothing went wrong with them), and how many were copied.
struct CopyReport {
    QList<CopyFailure> failures;
    QList<CopyFailure> skipped;
    int copied = 0;
    bool cancelled = false;
    int trashed = 0;              // replaced targets whose old content is in a trash
    int trashedElsewhere = 0;     // of those, copied to a trash on another file system
    int replacedWithoutTrash = 0; // as the user allowed where no trash could be had
    int timeOnly = 0;             // targets that held the source's bytes: only their time was set
};

// Copies a list of pairs on a thread of its own and reports through signals, which the copying
// thread emits and receivers on the copier's thread get queued (DirWalker.h tells how work
// crosses threads). Each target is written to a temporary file beside it, given the source's
// permission bits and times, made durable and only then renamed over the target, so a target
// always holds its old or its new content. A failed pair does not stop the others. A target
// that is not older than its source is replaced only after replaceQuestion is answered Yes (or
// Yes to all); unanswered questions (nobody connected at the start) count as No. The old content
// of a replaced target goes to the desktop's trash (see Trash); where no trash can be had, the
// pairs concerned are replaced only after trashQuestion is answered true, once per copy, before
// anything is replaced. An older target that already holds the source's bytes is not written
// and nothing goes to the trash: it only takes the source's times, so no later search lists it.
// Each replace and each time set is in the copy journal, on disk, before it happens; a change
// the journal cannot hold is not made and its pair fails, so no change is beyond the undo.
// At the end the copying thread hands over its report, and finished follows on the copier's
// thread.
class FileCopier final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FileCopier)

public:
    explicit FileCopier(QObject* parent = nullptr);
    ~FileCopier() override; // cancels and waits for the thread

    // Starts the copy; ignored while one runs.
    void start(const QList<CopyPair>& pairs);

    // All three may be called from any thread; an answer goes to the question the copy waits on,
    // and one that comes when none waits is dropped. cancel stops before the next pair and
    // abandons the current one (its target untouched); pairs already written stay copied. The
    // answer Cancel cancels.
    void cancel();
    void answerReplace(ReplaceAnswer answer);
    void answerTrash(bool replaceWithoutTrash);

    // Test seam: told on the copying thread at the points of each replace (see Trash::Point). Set
    // before start.
    void setTrashHook(Trash::Hook hook) { m_trashHook = std::move(hook); }

    bool isRunning() const { return m_running; }
    bool wasCancelled() const { return m_cancel; }

    // The last copy's, valid once finished has been emitted.
    const QList<CopyPair>& pairs() const { return m_pairs; }
    const QList<CopyFailure>& failures() const { return m_report.failures; }
    int copiedCount() const { return m_report.copied; }
    // Pairs left as they were by the user's choice, with why; they are neither copied nor failed.
    const QList<CopyFailure>& skipped() const { return m_report.skipped; }
    int skippedCount() const { return int(m_report.skipped.size()); }
    bool allCopied() const { return m_report.copied + m_report.timeOnly == m_pairs.size(); }
    // Pairs whose target held the source's bytes and took only its times.
    int timeOnlyCount() const { return m_report.timeOnly; }
    const CopyReport& report() const { return m_report; }
    // Every pair copied or skipped, nothing failed and no cancel.
    bool allDone() const {
        return !m_report.cancelled &&
               m_report.copied + m_report.timeOnly + m_report.skipped.size() == m_pairs.size();
    }

signals:
    void fileStarted(int index, const QString& source, const QString& target);
    void progress(int filesDone, int filesTotal, qint64 bytesDone, qint64 bytesTotal);
    // The finished files are being made durable on disk and put in place.
    void committing();
    void replaceQuestion(const ReplaceQuestion& question);
    // The targets whose old content no trash can take.
    void trashQuestion(const QStringList& targets);
    void fileFailed(const CopyFailure& failure);
    // The pair's target now holds the source's content.
    void fileCopied(int index);
    // The pair's target held the source's bytes already and took only its times.
    void fileTimeSet(int index);
    void finished();

private:
    void finish(const CopyReport& report);

    QList<CopyPair> m_pairs;
    CopyReport m_report;
    Trash::Hook m_trashHook;
    bool m_running = false;
    std::atomic_bool m_cancel = false;
    QThread m_thread;                     // runs while a copy does
    std::unique_ptr<CopyWorker> m_worker; // lives on m_thread
};
