#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QIcon>
#include <QString>

#include "search/match/ContentCheck.h"
#include "search/match/ResultText.h"
#include "search/match/RowKeys.h"
#include "search/match/RowNotes.h"
#include "search/match/RowStore.h"

#include <deque>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

// The rows of the result list and its two image lists, kept lean for lists of 100,000 rows and
// more: one compact record per row (RowStore) with the names in blocks of text, texts made when
// they are shown, folders kept once for their rows, pictures by the type they show. Keys are
// unique; the model refuses a second row with a key it holds, also one of a row still held back
// (hold).
class ResultModel final : public QAbstractTableModel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ResultModel)

public:
    enum Column { Name, Path, Size, Type, Modified, Notes, ColumnCount };

    // What a new row is made of; the texts are the caller's, read during the call.
    struct NewRow {
        const QString& folder;         // the key's folder, without a trailing "/"
        const QString& name;           // the key's name
        const QString& pathText;       // sub-item 1
        bool inFolder = true;          // false: the key is the name alone
        const QString* text = nullptr; // the row text, where it is not the name
        qint64 size = 0;
        qint64 foundSeconds = 0;
        int typeId = -1; // FileTypes: sub-item 3 and the pictures
        // The facts of the row's pair that its notes tell (RowNotes::PairFacts).
        qint64 targetSeconds = 0;
        int namesake = -1; // the number of its target name; -1 for a row of no search
        int targets = 1;
        bool coarseTimes = false;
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
    // Appends a checked row with its own pictures; false, and nothing changes, when its key is
    // taken.
    bool append(const NewRow& row);
    // Takes a row whose key is free, as append does, but keeps it back until release, which
    // appends all rows held back at once (one insertion for the views).
    bool hold(const NewRow& row);
    void release();
    qsizetype heldCount() const { return m_store.size() - qsizetype(m_shown); }
    // Removes every row, the held ones too. A large list is given to a thread of its own to free,
    // so that the window does not wait for it; while freeLater is set, only once it is cleared
    // again (a search running, whose thread would compete with the window's for the memory).
    void clear();
    void setFreeLater(bool later);
    qsizetype size() const { return qsizetype(m_shown); }
    // The row at position i, as shown.
    const RowStore::Record& row(qsizetype i) const { return m_store[serialOf(i)]; }
    QString keyText(qsizetype i) const { return m_store.key(serialOf(i)).text(); }
    // Its name, as the walk reported it; shown as displayText.
    QString rowText(qsizetype i) const;
    // The text of column 0 (the row text) to 4 (sub-items 1 to 4), as the list shows it.
    QString columnText(qsizetype i, int column) const;
    void setChecked(qsizetype i, bool checked);
    // The row of this key; -1 when there is none.
    qsizetype find(const RowKey& key) const;

    // Notes: the clock at the search's start, the candidates' ranks (once the rows of a search
    // are all in), and the rows whose files hold their namesakes' bytes. Ranks and rows name the
    // rows by their place in rowsToCheck.
    void setSearchStart(qint64 seconds) { m_searchStart = seconds; }
    void setRanks(const QList<ContentCheck::Rank>& ranks);
    void setSameContent(const QList<qsizetype>& rows);
    QString notesText(qsizetype i) const;
    // The rows come since the last call (or the last clear), for a thread to check.
    RowStore::View rowsToCheck();
    // In every group of candidates the newest row is checked and the others cleared; rows in no
    // group keep their marks.
    void checkNewestCandidates();
    // Clears the marks of the rows noted "内容が同じ".
    void uncheckSameContent();

    // Image lists: a row added puts its pictures at the end of both.
    qsizetype imageOf(qsizetype i) const { return m_imageBase + serialOf(i); }
    qsizetype largeImageCount() const { return qsizetype(m_images.size()); }
    qsizetype smallImageCount() const { return qsizetype(m_images.size()); }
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
    // stall the window for tens of milliseconds: rows sit in blocks, pictures in a deque, the
    // keys in RowKeys (by the rows' places in the store, which a sort leaves as they are), put
    // there in one go only when a look-up among all rows asks for them.
    struct Old;
    static constexpr quint32 kNoFolder = std::numeric_limits<quint32>::max();

    bool add(const NewRow& row);
    void startRun(quint32 folder);
    void flushKeys() const;
    qsizetype serialOf(qsizetype position) const {
        return m_order.empty() ? position : qsizetype(m_order[size_t(position)]);
    }
    qsizetype positionOf(qsizetype serial) const {
        return m_order.empty() ? serial : qsizetype(m_positions[size_t(serial)]);
    }
    QString timeText(const RowStore::Record& r) const { return m_times.text(r.foundSeconds); }
    QString serialText(qsizetype serial) const; // rowText, by the place in the store
    RowNotes::Gist notesGist(const RowStore::Record& r) const;
    // The positions of the shown rows in the order a sort by the column gives them. The keys are
    // made in the store's order, which reads the rows' memory in turn, and then looked up by
    // position.
    std::vector<quint32> sortedPositions(int column, Qt::SortOrder order) const;
    template <typename T> std::vector<T> byPosition(std::vector<T> bySerial) const;
    // Of each shown row in the store, its place among the distinct texts of the column.
    std::vector<quint32> textRanks(int column) const;
    std::vector<quint32> notesRanks() const;
    // Of the times: the number of each text's digits, or nothing where a text is not of that form.
    std::vector<qint64> timeNumbers() const;
    void applyOrder(const std::vector<quint32>& sorted);

    void freeAside();
    void notesChanged(qsizetype first, qsizetype last);

    RowStore m_store; // the shown rows, then those held back, as they came
    size_t m_shown = 0;
    // The rows' keys, by their places in the store. Rows of a folder that no earlier row had can
    // only clash among themselves: their keys are looked up in the run's names alone, and only
    // their hashes are kept (pendingKeys, of the places from keyedRows on) until a look-up among
    // all rows needs them, so that no row waits for a cell to load and a list that is only shown,
    // as the walk's folders come one by one, holds no cells for its rows.
    mutable RowKeys m_keys;
    mutable std::deque<quint32> m_pendingKeys;
    mutable size_t m_keyedRows = 0;
    RowKeys m_folderKeys; // the folders the rows are in, one cell per folder text
    quint32 m_runFolder = kNoFolder;
    bool m_runIsNew = false;
    RunKeys m_runNames;
    // After a sort: the place in the store of the row at each position, and the reverse.
    std::vector<quint32> m_order;
    std::vector<quint32> m_positions;
    qsizetype m_checkFrom = 0;                 // the first row a check has not been given
    std::vector<std::unique_ptr<Old>> m_aside; // cleared rows not yet freed
    bool m_freeLater = false;
    std::jthread m_freeing;
    std::deque<qint16> m_images; // the type of each picture pair
    // The pictures of the row added n-th since the last clear are at m_imageBase + n.
    qsizetype m_imageBase = 0;
    QHash<quint32, QString> m_texts; // the rows whose text is not their key's name
    bool m_attached = false;
    mutable ResultText::TimeTexts m_times;
    qint64 m_searchStart = 0;
};
