#pragma once

#include "search/match/RowStore.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <optional>
#include <vector>

// What a search's rows learn once the walk has ended, worked out on a thread of its own so that
// the window does not wait: first each row's rank among the rows of its target name (newest
// first, equal times in the order the rows came), then, file by file, whether the found file holds
// the same bytes as every namesake of its name (only files of equal size are read). Results go
// to the owner's thread by queued signal in small batches; stop, or deleting the check, ends it
// and waits for the thread, and nothing is signalled after that.
class ContentCheck final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ContentCheck)

public:
    struct Rank {
        qsizetype row = 0;  // its position in the rows given
        int rank = 0;       // 1 the newest
        int candidates = 0; // rows of the same target name
    };

    // `targetNames[n]` are the target folder's names of namesake number n; the rows checked are
    // those of `rows` with a namesake number, read on the thread as they are given.
    ContentCheck(QString targetFolder, std::vector<QStringList> targetNames, RowStore::View rows,
                 QObject* parent = nullptr);
    ~ContentCheck() override;

    void start();
    // Ends the check: nothing is signalled after it returns but Done. stop waits for the thread;
    // requestStop does not, and Done follows once the thread has ended.
    void stop();
    void requestStop();
    bool isRunning() const { return m_thread != nullptr && m_thread->isRunning(); }

signals:
    void Ranked(const QList<ContentCheck::Rank>& ranks);
    // The positions of the rows whose files hold the same bytes as all their namesakes.
    void Same(const QList<qsizetype>& rows);
    void Finished();
    // The thread has ended (after Finished, or after a stop).
    void Done();

private:
    void run();
    void rank();
    bool sameAsTargets(qsizetype row);
    std::optional<qint64> targetSize(const QString& name);
    // Queues `emit` on the owner's thread, unless the check is stopped by then.
    template <typename Emit> void handOver(Emit emitIt);

    QString m_targetFolder;
    std::vector<QStringList> m_targetNames;
    RowStore::View m_rows;
    QHash<QString, std::optional<qint64>> m_targetSizes; // the thread's alone
    std::atomic<bool> m_stop{false};
    QThread* m_thread = nullptr;
    // Set on the owner's thread by stop, so that a batch already queued is dropped.
    bool m_stopped = false;
};
