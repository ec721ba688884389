#pragma once

#include <QObject>
#include <QString>

#include <memory>

namespace walk {
struct Facts;
}

class FileFind;
class FileListView;
class ResultList;
class TargetIndex;

// One search over the search root: the engine that walks it, the index of the target list's
// names and times, and the match of each entry the walk reports, which adds a checked result row
// for every file newer than its namesake in the target list. It only finds; the window around it
// shows the search (panels, trees, commands) and keeps one search from starting inside another.
class SearchRun final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SearchRun)

public:
    SearchRun(ResultList* results, const FileListView* targets, QObject* parent);
    ~SearchRun() override;

    FileFind* engine() const { return m_engine; }

    // Walks the root to its end, or until stopped; returns when the walk has ended. The input
    // of the window is handled meanwhile.
    void run(const QString& root);
    // Asks the running walk to end.
    void stop();

    // One reported entry. Outside a run the target list is indexed for this entry alone.
    void match(const QString& folder, const QString& name, bool isDirectory,
               const walk::Facts& facts);

private:
    // Whether a found file `later` seconds newer than its namesake may owe that to coarse times.
    bool keepsCoarseTimes(const QString& foundFolder, qint64 later);

    FileFind* m_engine = nullptr;
    ResultList* m_results = nullptr;
    const FileListView* m_targets = nullptr;
    // Kept for the next search while the target list stays the same.
    std::shared_ptr<TargetIndex> m_index;
    // The index of the run under way; nullptr between runs.
    const TargetIndex* m_running = nullptr;
    // What the rows' notes need beyond each row, read once per search or per folder: the clock at
    // the start, and which folders keep coarse times.
    struct Times {
        qint64 start = 0;
        bool targetCoarse = false;
        QString foundFolder;
        bool foundFolderRead = false;
        bool foundCoarse = false;
    } m_times;
};
