#pragma once

#include <QString>
#include <QTreeView>

// The result list: one checked row per newer namesake found by a search, in five columns
// (name, path, size, type, modified). Rows are keyed by the found file's full path, unique in the
// list. Each row keeps the indexes of its own two pictures in the large and small image lists.
class ResultList : public QTreeView {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ResultList)

public:
    explicit ResultList(QWidget* parent = nullptr);
    ~ResultList() override;

    // Adds a checked row at the end. False, and the list keeps its rows, when the key is taken
    // or the file cannot be described.
    bool AddResultRow(const QString& foundPath, const QString& name);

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

signals:
    // A click on a row (ItemClick) and any click on the list (Click).
    void ItemClick(qsizetype row);
    void Click();

private:
    struct Private;
    Private* d = nullptr;
};
