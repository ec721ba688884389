#pragma once

#include "components/files/paths/FileTimes.h"
#include "search/match/ResultText.h"

#include <QHash>
#include <QIcon>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QTreeView>

#include "search/match/ContentCheck.h"

#include <memory>
#include <vector>

class ResultModel;

// What a search knows of a found file's pair, for the row's notes.
struct FoundPair {
    qint64 targetSeconds = 0; // the namesake's time that the found file is newer than
    int namesake = -1;        // the number of the target name (the index's)
    int targets = 1;          // the target files of that name, letter case ignored
    bool coarseTimes = false; // one of the two is on a file system of coarse times
};

// The result list: one checked row per newer namesake found by a search, in six columns
// (name, path, size, type, modified, notes). Rows are keyed by the found file's full path, unique
// in the list. Each row keeps the indexes of its own two pictures in the large and small image
// lists.
//
// A header click sorts all rows once by that column's text; the direction is one setting of the
// whole list that every header click reverses, and rows added afterwards are appended unsorted.
// The list starts out descending, so the first click sorts ascending. Texts compare ignoring
// letter case; sizes compare as numbers, which is the order of their right-aligned texts. The
// header's arrow shows the column and direction of the last sort, until the rows are removed.
//
// A cell too narrow for its text cuts a path in the middle and other texts at the end, and shows
// the whole text (for the path, the found file's whole path) as its tooltip; a size is never cut:
// the first rows widen its column where they need it.
//
// While rows come in fast (setBatched), the rows past the first screenful reach the list, and
// RowAdded, in batches at most a tenth of a second apart, so the list is laid out and drawn ten
// times a second and not after every row; rowCount counts the rows the list shows.
class ResultList : public QTreeView {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ResultList)

public:
    explicit ResultList(QWidget* parent = nullptr);
    ~ResultList() override;

    // Adds a checked row at the end. False, and the list keeps its rows, when the key is taken
    // or the file cannot be described.
    bool AddResultRow(const QString& foundPath, const QString& name);
    // The same for the file `name` in `folder` (foundPath is FileNames::join of the two), with its
    // details already read.
    bool AddFoundFile(const QString& folder, const QString& name, const FileDetails& details,
                      const FoundPair& pair = {});

    // On: rows are added in batches (above). Off: the rows held back are added now, and every
    // later row at once.
    void setBatched(bool batched);

    // The kinds of file rows will be of are those of these names (the target folder's): their
    // types and pictures are looked up ahead, a few at a time while the window is idle, so that
    // the first search of the process does not wait for them.
    void prepareKindsOf(const QStringList& names);

    // The rows of a search are all in: on a thread, the candidates are ranked and the found files
    // compared with their namesakes (`targetNames[n]`: the target names of namesake number n),
    // and the rows' notes follow as the results come. A new search, Stop, a copy or the close
    // stops it (stopContentCheck, removeAllRows, the list's end).
    void searchEnded(const QString& targetFolder, std::vector<QStringList> targetNames);
    void stopContentCheck();
    // The target folder the rows were searched against; empty for rows of no search.
    const QString& searchedFolder() const { return m_searchedFolder; }
    // The size of the row of this key (a found file's path); 0 without such a row.
    qint64 sizeOf(const QString& key) const;
    // The one selected row; -1 with none or several.
    qsizetype singleSelectedRow() const;
    // The edit commands on the check marks (the notes tell which rows they concern).
    void checkNewestCandidates();
    void uncheckSameContent();
    bool isCheckingContent() const;

    // Opens the comparison of the row with the target file at `targetPath`, or raises the one
    // already open for that row.
    class CompareWindow* compareRow(qsizetype row, const QString& targetPath);

    // Removes all rows; the pictures stay in the image lists.
    void removeAllRows();
    // Detaches and empties both image lists (a search starting).
    void clearImages();

    // ListItems, by 0-based position.
    qsizetype rowCount() const;
    QString rowKey(qsizetype row) const;
    QString rowText(qsizetype row) const;
    bool isChecked(qsizetype row) const;
    void setChecked(qsizetype row, bool checked);
    bool isRowSelected(qsizetype row) const;
    bool hasSelectedRow() const;

    // Header click on the column at this 0-based position: sorts once, flipping the direction.
    void ColumnClick(int column);

    // SubItems 1 (path) to 5 (notes), as shown.
    QString subItemText(qsizetype row, int subItem) const;
    // The row's own pictures: positions in the large and small image lists.
    int largeIconOf(qsizetype row) const;
    int smallIconOf(qsizetype row) const;
    qsizetype largeImageCount() const;
    qsizetype smallImageCount() const;
    QIcon largeImage(qsizetype i) const;
    QIcon smallImage(qsizetype i) const;
    bool imagesAttached() const;
    // SortKey (0 the row text, 1 to 4 the sub-items) and SortOrder, as the last click left them.
    int sortKey() const { return m_sortKey; }
    Qt::SortOrder sortOrder() const { return m_sortOrder; }
    ResultModel* resultModel() const { return m_model; }

signals:
    // A click on a row (ItemClick) and any click on the list (Click). Moving to a row with the
    // keyboard, selecting it, is a row click too, once for each row moved to.
    void ItemClick(qsizetype row);
    void Click();
    // A row was added; `rows` is the number of rows now.
    void RowAdded(qsizetype rows);
    // A double click or Enter on a row asks for its comparison.
    void CompareRequested(qsizetype row);
    // The content check has ended, run to its end or stopped.
    void ContentChecked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    // Space turns the current row's check mark over, whichever column has the focus.
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QList<int>& roles = QList<int>()) override;

private:
    // A row of the key folder/name (the name alone without inFolder) showing `text`.
    bool addRow(const QString& folder, const QString& name, bool inFolder,
                const class FileInfo& info, const FoundPair& pair, const QString& text);
    // The rows the list shows without scrolling.
    qsizetype screenful() const;
    void addHeldRows();
    void fitSizeColumn(qsizetype row);
    void prepareSomeKinds();

    ResultModel* m_model = nullptr;
    std::unique_ptr<ContentCheck> m_contentCheck;
    // Stopped checks whose threads are still ending; they go when their thread is done.
    std::vector<std::unique_ptr<ContentCheck>> m_endingChecks;
    QString m_searchedFolder;
    QHash<QString, QPointer<class CompareWindow>> m_comparisons; // by the row's key
    bool m_batched = false;
    mutable qsizetype m_screenful = -1; // -1 until measured for the list's size
    QTimer m_batchTimer;
    QStringList m_kindsToPrepare;
    qsizetype m_kindsPrepared = 0;
    QTimer m_prepareTimer;
    int m_sortKey = 0;
    Qt::SortOrder m_sortOrder = Qt::DescendingOrder;
};
