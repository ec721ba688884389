/*
 * Picks for each column how a text too long for its cell is shortened, by way of the style option
 * the cell is drawn with, and widens a column whose cell needs more room.
 */
#include "components/files/CellText.h"

#include <QAbstractItemView>
#include <QHeaderView>

#include <utility>

CellTextDelegate::CellTextDelegate(QList<Cut> cuts, QObject* parent)
    : QStyledItemDelegate(parent)
    , m_cuts(std::move(cuts)) {}

Qt::TextElideMode CellTextDelegate::elideMode(Cut cut) {
    switch (cut) {
    case Cut::Middle:
        return Qt::ElideMiddle;
    case Cut::Never:
        return Qt::ElideNone;
    case Cut::End:
        break;
    }
    return Qt::ElideRight;
}

void CellTextDelegate::initStyleOption(QStyleOptionViewItem* option,
                                       const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    const int column = index.column();
    // Set after the base call, so the column's cut has the last word; with two cuts, column 2
    // falls back to End, as does an invalid index (column -1).
    option->textElideMode =
        elideMode(column >= 0 && column < m_cuts.size() ? m_cuts[column] : Cut::End);
}

namespace CellText {

void widenToFit(QAbstractItemView* view, QHeaderView* header, const QStyleOptionViewItem& option,
                const QModelIndex& index) {
    const int column = index.column();
    const int needed = view->itemDelegateForIndex(index)->sizeHint(option, index).width();
    // Only grows, so calls for several rows leave the widest need.
    if (needed > header->sectionSize(column))
        header->resizeSection(column, needed);
}

} // namespace CellText
