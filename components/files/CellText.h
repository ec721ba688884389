#pragma once

#include <QList>
#include <QStyledItemDelegate>

class QAbstractItemView;
class QHeaderView;

// How the cells of a list show a text wider than their column: a path loses its middle, so both
// its start and the file's folder stay in sight; other texts lose their end; a number loses
// nothing (its column is widened to fit instead, see CellText::widenToFit). The full text is the
// cell's tooltip, which the models give.
class CellTextDelegate final : public QStyledItemDelegate {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CellTextDelegate)

public:
    enum class Cut { End, Middle, Never };

    // One cut per column, left to right; columns past the list cut at the end.
    CellTextDelegate(QList<Cut> cuts, QObject* parent);

    static Qt::TextElideMode elideMode(Cut cut);

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    QList<Cut> m_cuts;
};

namespace CellText {

// Widens the column so that the cell at `index`, drawn with `option` (the view's own item
// option), shows its text whole; a column already wide enough keeps its width. Meant for the
// first rows only: it measures the one cell it is given.
void widenToFit(QAbstractItemView* view, QHeaderView* header, const QStyleOptionViewItem& option,
                const QModelIndex& index);

} // namespace CellText
