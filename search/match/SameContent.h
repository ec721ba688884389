#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QThread>

#include "search/match/RowKeys.h"

#include <atomic>
#include <optional>
#include <vector>

// Whether two files hold the same bytes, read side by side with an early stop at the first
// difference. The list's notes, the comparison window and the copy ask it.
namespace SameContent {

struct Outcome {
    bool readable = false; // both files could be read to the end (or to a difference)
    bool same = false;
    // The offset of the first differing byte; the shorter file's size when one is a prefix of
    // the other; nothing when the files are the same or unreadable.
    std::optional<qint64> firstDifference;
};

// Compares the files at the two paths; a set `stop` ends it early as unreadable.
Outcome compare(const QString& a, const QString& b, const std::atomic<bool>* stop = nullptr);

} // namespace SameContent

// The content check of a search's rows: on a thread of its own, after the walk, each found file
// is compared with its namesakes of equal size; a row whose file holds the same bytes as
// every namesake is handed back. The results go to the owner's thread by queued signal, in
// batches; deleting the check or calling stop ends it and waits for the thread.
class ContentCheck final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ContentCheck)

public:
    struct Job {
        RowKey found;            // the found file, as its row's key
        QStringList targetNames; // its namesakes in the target folder
    };

    ContentCheck(QString targetFolder, std::vector<Job> jobs, QObject* parent = nullptr);
    ~ContentCheck() override;

    void start();
    // Ends the check; no signal comes after it returns.
    void stop();
    bool isRunning() const { return m_thread != nullptr && m_thread->isRunning(); }

signals:
    // Found files that hold the same bytes as all their namesakes.
    void Same(const QList<RowKey>& found);
    void Finished();

private:
    void run();

    QString m_targetFolder;
    std::vector<Job> m_jobs;
    std::atomic<bool> m_stop{false};
    QThread* m_thread = nullptr;
    // Set on the owner's thread when stop returns, so a batch already queued is dropped.
    bool m_stopped = false;
};
