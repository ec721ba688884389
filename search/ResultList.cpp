#include "search/ResultList.h"

#include "components/helpers/FileInfo.h"
#include "components/helpers/WidgetTwips.h"
#include "search/ResultModel.h"
#include "search/match/ResultText.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>

namespace {

// Column widths in twips, left to right.
constexpr int kColumnTwips[ResultModel::ColumnCount] = {1440, 3000, 1440, 1440, 1440};

} // namespace

ResultList::ResultList(QWidget* parent)
    : QTreeView(parent)
    , m_model(new ResultModel(this)) {
    setModel(m_model);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSortingEnabled(false);
    setIconSize(QSize(16, 16));

    QHeaderView* columns = header();
    columns->setSectionsMovable(false); // a click's column is its position
    columns->setSectionsClickable(true);
    columns->setStretchLastSection(false);
    for (int column = 0; column < ResultModel::ColumnCount; ++column)
        columns->resizeSection(column, Twips::toPixels(kColumnTwips[column], this));
    connect(columns, &QHeaderView::sectionClicked, this, &ResultList::ColumnClick);
    connect(this, &QAbstractItemView::clicked, this,
            [this](const QModelIndex& index) { emit ItemClick(index.row()); });
}

ResultList::~ResultList() = default;

bool ResultList::AddResultRow(const QString& foundPath, const QString& name) {
    FileInfo info;
    if (!info.SetFile(foundPath))
        return false;

    ResultModel::Row row;
    row.largeIcon = m_model->appendLargeImage(info.LargeIcon());
    row.smallIcon = m_model->appendSmallImage(info.SmallIcon());
    m_model->setImagesAttached(true); // a starting search detached them
    row.key = foundPath;
    row.text = name;
    row.pathText = info.PathText();
    row.size = info.Size();
    row.typeText = info.TypeText();
    row.timeText = ResultText::TimeText(info.Modified());
    row.checked = true;
    // A taken key ends here: the list keeps its first row for the path and the count stays.
    if (!m_model->append(std::move(row)))
        return false;

    emit RowAdded(m_model->size());
    return true;
}

void ResultList::removeAllRows() {
    m_model->clear();
}

void ResultList::clearImages() {
    m_model->clearImages();
}

qsizetype ResultList::rowCount() const {
    return m_model->size();
}

QString ResultList::rowKey(qsizetype row) const {
    return row >= 0 && row < rowCount() ? m_model->row(row).key : QString();
}

QString ResultList::rowText(qsizetype row) const {
    return row >= 0 && row < rowCount() ? m_model->row(row).text : QString();
}

QString ResultList::subItemText(qsizetype row, int subItem) const {
    if (row < 0 || row >= rowCount() || subItem < 1 || subItem >= ResultModel::ColumnCount)
        return {};
    return m_model->columnText(row, subItem);
}

bool ResultList::isChecked(qsizetype row) const {
    return row >= 0 && row < rowCount() && m_model->row(row).checked;
}

void ResultList::setChecked(qsizetype row, bool checked) {
    m_model->setChecked(row, checked);
}

bool ResultList::isRowSelected(qsizetype row) const {
    return row >= 0 && row < rowCount() && selectionModel()->isRowSelected(int(row), QModelIndex());
}

bool ResultList::hasSelectedRow() const {
    return selectionModel()->hasSelection();
}

int ResultList::largeIconOf(qsizetype row) const {
    return row >= 0 && row < rowCount() ? m_model->row(row).largeIcon : -1;
}

int ResultList::smallIconOf(qsizetype row) const {
    return row >= 0 && row < rowCount() ? m_model->row(row).smallIcon : -1;
}

qsizetype ResultList::largeImageCount() const {
    return m_model->largeImageCount();
}

qsizetype ResultList::smallImageCount() const {
    return m_model->smallImageCount();
}

QIcon ResultList::largeImage(qsizetype i) const {
    return m_model->largeImage(i);
}

QIcon ResultList::smallImage(qsizetype i) const {
    return m_model->smallImage(i);
}

bool ResultList::imagesAttached() const {
    return m_model->imagesAttached();
}

void ResultList::ColumnClick(int column) {
    if (column < 0 || column >= ResultModel::ColumnCount)
        return;
    m_sortKey = column;
    m_sortOrder = m_sortOrder == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    m_model->sortRows(m_sortKey, m_sortOrder);
}

void ResultList::mouseReleaseEvent(QMouseEvent* event) {
    QTreeView::mouseReleaseEvent(event);
    emit Click();
}

void ResultList::keyPressEvent(QKeyEvent* event) {
    const QModelIndex before = currentIndex();
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier && before.isValid()) {
        setChecked(before.row(), !isChecked(before.row()));
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
    const QModelIndex after = currentIndex();
    if (after.isValid() && after.row() != before.row() && isRowSelected(after.row()))
        emit ItemClick(after.row());
}
