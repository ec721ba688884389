#pragma once

#include <QAbstractTableModel>
#include <QIcon>
#include <QString>

#include "search/match/ContentCheck.h"
#include "search/match/RowKeys.h"
#include "search/match/RowNotes.h"

#include <deque>
#include <memory>
#include <thread>
#include <vector>

// The rows of the result list and its two image lists, kept lean for lists of 100,000 rows and
// more: one plain record per row, the size kept as a number and made text when drawn, texts that
// rows have in common shared. Keys are unique; the model refuses a second row with a key it holds,
// also one of a row still held back (hold).
class ResultModel final : public QAbstractTableModel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ResultModel)

public:
    enum Column { Name, Path, Size, Type, Modified, Notes, ColumnCount };

    struct Row {
        RowKey key;         // the found file's full path (lossless text of FileNames)
        QString text;       // its name, as the walk reported it; shown as displayText
        QString pathText;   // sub-item 1
        qint64 size = 0;    // sub-item 2, as SizeText shows it
        QString typeText;   // sub-item 3
        QString timeText;   // sub-item 4
        int largeIcon = -1; // positions in the image lists
        int smallIcon = -1;
        bool checked = true;
        quint32 keyHash = 0; // key.hash(), set by the model
        // The facts of the row's pair that its notes tell (RowNotes::PairFacts).
        qint64 foundSeconds = 0;
        qint64 targetSeconds = 0;
        int namesake = -1; // the number of its target name; -1 for a row of no search
        qint16 candidateRank = 0;
        qint16 candidates = 0;
        quint8 targets = 1;
        bool coarseTimes = false;
        bool sameContent = false;
    };

    explicit ResultModel(QObject* parent = nullptr);
    ~ResultModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    static QString headerText(int column);
    static Qt::Alignment alignment(int column);

    bool contains(const QString& key) const;
    // Appends a row; false, and nothing changes, when its key is taken.
    bool append(Row row);
    // Takes a row whose key is free, as append does, but keeps it back until release, which
    // appends all rows held back at once (one insertion for the views).
    bool hold(Row row);
    void release();
    qsizetype heldCount() const { return qsizetype(m_rows.size() - m_shown); }
    // Removes every row, the held ones too. A large list is given to a thread of its own to free,
    // so that the window does not wait for it; while freeLater is set, only once it is cleared
    // again (a search running, whose thread would compete with the window's for the memory).
    void clear();
    void setFreeLater(bool later);
    qsizetype size() const { return qsizetype(m_shown); }
    const Row& row(qsizetype i) const { return m_rows[size_t(i)]; }
    // The text of column 0 (the row text) to 4 (sub-items 1 to 4), as the list shows it.
    QString columnText(qsizetype i, int column) const;
    void setChecked(qsizetype i, bool checked);
    // The row of this key; -1 when there is none.
    qsizetype find(const RowKey& key) const;

    // Notes: the clock at the search's start, the candidates' ranks (once the rows of a search
    // are all in), and the rows whose files hold their namesakes' bytes.
    void setSearchStart(qint64 seconds) { m_searchStart = seconds; }
    void setRanks(const QList<ContentCheck::Rank>& ranks);
    void setSameContent(const QList<RowKey>& keys);
    QString notesText(qsizetype i) const;
    // In every group of candidates the newest row is checked and the others cleared; rows in no
    // group keep their marks.
    void checkNewestCandidates();
    // Clears the marks of the rows noted "内容が同じ".
    void uncheckSameContent();

    // Image lists: append gives the new picture's position.
    int appendLargeImage(const QIcon& icon);
    int appendSmallImage(const QIcon& icon);
    qsizetype largeImageCount() const { return qsizetype(m_large.size()); }
    qsizetype smallImageCount() const { return qsizetype(m_small.size()); }
    QIcon largeImage(qsizetype i) const;
    QIcon smallImage(qsizetype i) const;
    // Detached lists show no pictures; attaching shows them again.
    void setImagesAttached(bool attached);
    bool imagesAttached() const { return m_attached; }
    void clearImages();

    // One stable sort of all rows by the column's text; persistent indexes (the selection, the
    // current row) follow their rows.
    void sortRows(int column, Qt::SortOrder order);

private:
    // Nothing here grows by moving or rehashing everything at once, which at 100,000 rows would
    // stall the window for tens of milliseconds: rows and pictures sit in deques, the keys in
    // RowKeys.
    struct Old;
    // Takes the key of a row and shares its path text with the row before; false when taken.
    bool admit(Row& row);

    void freeAside();
    void notesChanged(qsizetype first, qsizetype last);

    std::deque<Row> m_rows; // the shown rows, then those held back
    size_t m_shown = 0;
    RowKeys m_keys;
    QString m_lastFolder; // of the row before, and the hash of its text
    size_t m_lastFolderHash = 0;
    std::vector<std::unique_ptr<Old>> m_aside; // cleared rows not yet freed
    bool m_freeLater = false;
    std::jthread m_freeing;
    std::deque<QIcon> m_large;
    std::deque<QIcon> m_small;
    bool m_attached = false;
    QString m_lastPathText; // consecutive rows of one folder share their path text
    qint64 m_searchStart = 0;
};
