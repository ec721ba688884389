#pragma once

#include "update/copy/FileCopier.h"

#include <QObject>

#include <atomic>

class Fd;
class QEventLoop;
struct stat;

// One FileCopier's copies, on its copying thread: the steps of each pair, the questions on the
// way and the report at the end. It is given its order before the thread starts, emits the
// copier's signals from that thread, and keeps its results to itself until the report goes to
// the copier's thread through done. While a question waits it runs an event loop, through which
// the answer comes.
class CopyWorker final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CopyWorker)

public:
    // What a copy is given at its start, all of it made on the copier's thread.
    struct Order {
        QList<CopyPair> pairs;
        bool askReplace = false; // someone takes the questions
        bool askTrash = false;
        Trash::Hook trashHook;
    };

    CopyWorker(FileCopier& copier, const std::atomic_bool& cancel);

    // Before the copying thread starts: what its next copy is; the worker's own from then on.
    void setOrder(Order order) { m_order = std::move(order); }
    // On the copying thread, as it starts: the whole copy of the order, then done.
    void copy();
    // On the copying thread: the answer to the question that waits; dropped when none does.
    void takeReplaceAnswer(ReplaceAnswer answer);
    void takeTrashAnswer(bool replaceWithoutTrash);
    // On the copying thread: a cancel came; a question that waits waits no longer.
    void wake();

signals:
    void done(const CopyReport& report);

private:
    struct Job;
    struct Work;
    enum class Step { Next, Queued, NoRoom, Stop };
    struct TargetCheck;
    enum class Question { None, Replace, Trash };

    bool cancelled() const { return m_cancel.load(); }
    void plan(Work& work);
    void lookForTrash(Work& work, Job& job, dev_t device);
    void askAboutTrash(Work& work);
    // Asking is emitting the question after ask(); waitFor gives the answer's coming, false when
    // a cancel came first.
    void ask(Question question);
    bool waitFor();
    // Whether an answer to `question` is what the copy waits for; it waits no longer then.
    bool answers(Question question);
    Step copyOne(Work& work, int index);
    bool openSource(const Job& job, int index, Fd& in, struct stat& source);
    bool checkTarget(Work& work, int index, const struct stat& source, TargetCheck& target);
    ReplaceAnswer askReplace(Work& work, int index, const struct stat& source,
                             const TargetCheck& target);
    Step decideReplace(Work& work, int index, const struct stat& source, const TargetCheck& target);
    Step setTimeIfSame(Work& work, int index, const struct stat& source, const TargetCheck& target);
    Step writeTemporary(Work& work, int index, int in, const struct stat& source,
                        const TargetCheck& target, bool lastTry);
    Step finishTemporary(Work& work, int index, Fd out, const QByteArray& temporary,
                         const struct stat& source, const TargetCheck& target, qint64 written);
    void commit(Work& work);
    static QString writeFailure(const Job& job, int error);
    void fail(int index, const QString& reason);
    void skip(int index, const QString& reason);

    FileCopier& m_copier;
    const std::atomic_bool& m_cancel;
    Order m_order;
    CopyReport m_report;

    Question m_asked = Question::None;
    bool m_answered = false;
    ReplaceAnswer m_replaceAnswer = ReplaceAnswer::No;
    bool m_withoutTrash = false;
    QEventLoop* m_wait = nullptr;
};
