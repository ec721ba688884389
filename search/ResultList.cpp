#include "search/ResultList.h"

#include "components/files/CellText.h"
#include "components/files/FileIcons.h"
#include "components/files/FileInfo.h"
#include "components/files/paths/FileNames.h"
#include "components/files/paths/FileTypes.h"
#include "components/geometry/WidgetTwips.h"
#include "search/CompareWindow.h"
#include "search/ResultModel.h"
#include "search/match/ResultText.h"

#include <QAccessible>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>

namespace {

// Column widths in twips, left to right.
constexpr int kColumnTwips[ResultModel::ColumnCount] = {1440, 3000, 1440, 1440, 1440, 2400};
// How far apart batches of rows reach the list.
constexpr int kBatchMs = 100;
// When the kinds of the rows to come are first looked up, and how long one step may take.
constexpr int kPrepareFirstMs = 500;
constexpr qint64 kPrepareStepMs = 4;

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
    using Cut = CellTextDelegate::Cut;
    setItemDelegate(
        new CellTextDelegate({Cut::End, Cut::Middle, Cut::Never, Cut::End, Cut::End}, this));

    QHeaderView* columns = header();
    columns->setSectionsMovable(false); // a click's column is its position
    columns->setSectionsClickable(true);
    columns->setStretchLastSection(false);
    // The arrow shows the last click's column and the list's one direction; none before it.
    columns->setSortIndicatorShown(true);
    columns->setSortIndicator(-1, m_sortOrder);
    for (int column = 0; column < ResultModel::ColumnCount; ++column)
        columns->resizeSection(column, Twips::toPixels(kColumnTwips[column], this));
    connect(columns, &QHeaderView::sectionClicked, this, &ResultList::ColumnClick);
    connect(this, &QAbstractItemView::clicked, this,
            [this](const QModelIndex& index) { emit ItemClick(index.row()); });
    connect(this, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& index) { emit CompareRequested(index.row()); });
    m_batchTimer.setSingleShot(true);
    m_batchTimer.setInterval(kBatchMs);
    connect(&m_batchTimer, &QTimer::timeout, this, &ResultList::addHeldRows);
    connect(&m_prepareTimer, &QTimer::timeout, this, &ResultList::prepareSomeKinds);
}

ResultList::~ResultList() {
    // The checks' threads end before the rows they report on go.
    m_contentCheck.reset();
    m_endingChecks.clear();
    // The comparisons go before the table of them, which their end updates.
    const QHash<QString, QPointer<CompareWindow>> open = std::exchange(m_comparisons, {});
    for (const QPointer<CompareWindow>& window : open)
        delete window.data();
}

bool ResultList::AddResultRow(const QString& foundPath, const QString& name) {
    FileInfo info;
    const RowKey key = RowKey::fromPath(foundPath);
    return info.SetFile(foundPath) && addRow(key.folder, key.name, key.inFolder, info, {}, name);
}

bool ResultList::AddFoundFile(const QString& folder, const QString& name,
                              const FileDetails& details, const FoundPair& pair) {
    FileInfo info;
    info.SetFile(folder, name, details);
    // The key's folder has no trailing "/" (the root's is "").
    if (folder.endsWith(u'/'))
        return addRow(folder.chopped(1), name, true, info, pair, name);
    return addRow(folder, name, true, info, pair, name);
}

bool ResultList::addRow(const QString& folder, const QString& name, bool inFolder,
                        const FileInfo& info, const FoundPair& pair, const QString& text) {
    m_model->setImagesAttached(true); // a starting search detached them
    ResultModel::NewRow row{folder, name, info.PathText(), inFolder};
    if (text != name)
        row.text = &text;
    row.size = info.Size();
    row.foundSeconds = info.ModifiedSeconds();
    row.typeId = info.TypeId();
    row.targetSeconds = pair.targetSeconds;
    row.namesake = pair.namesake;
    row.targets = pair.targets;
    row.coarseTimes = pair.coarseTimes;

    // The first screenful shows at once; later rows of a batched run wait for their batch.
    const bool firstRows = m_model->size() + m_model->heldCount() < screenful();
    if (!m_batched || firstRows) {
        // A taken key ends here: the list keeps its first row for the path and the count stays.
        if (!m_model->append(row))
            return false;
        if (firstRows)
            fitSizeColumn(m_model->size() - 1);
        emit RowAdded(m_model->size());
        return true;
    }
    if (!m_model->hold(row))
        return false;
    if (!m_batchTimer.isActive())
        m_batchTimer.start();
    return true;
}

qsizetype ResultList::screenful() const {
    if (m_screenful < 0) {
        const int rowHeight = std::max(1, fontMetrics().height());
        m_screenful = viewport()->height() / rowHeight + 1;
    }
    return m_screenful;
}

void ResultList::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                             const QList<int>& roles) {
    // The notes of a batch of rows come as one change over the span of rows it touches, often
    // most of a large list; the base classes would measure the place of every row in it, and
    // the notes change neither a row's height nor anything but what is drawn.
    const bool notesOnly =
        topLeft.column() == ResultModel::Notes && bottomRight.column() == ResultModel::Notes;
    if (!notesOnly || bottomRight.row() - topLeft.row() <= screenful()) {
        QTreeView::dataChanged(topLeft, bottomRight, roles);
        return;
    }
    viewport()->update();
    if (QAccessible::isActive()) {
        // As the base class tells assistive tools.
        QAccessibleTableModelChangeEvent event(this, QAccessibleTableModelChangeEvent::DataChanged);
        event.setFirstRow(topLeft.row());
        event.setFirstColumn(topLeft.column());
        event.setLastRow(bottomRight.row());
        event.setLastColumn(bottomRight.column());
        QAccessible::updateAccessibility(&event);
    }
}

void ResultList::resizeEvent(QResizeEvent* event) {
    QTreeView::resizeEvent(event);
    m_screenful = -1;
}

void ResultList::fitSizeColumn(qsizetype row) {
    // Sizes of the first rows only: the widest of a screenful is a fair guess of the widest, and
    // measuring every row would cost the window its pace while many arrive.
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    CellText::widenToFit(this, header(), option, m_model->index(int(row), ResultModel::Size));
}

void ResultList::addHeldRows() {
    m_batchTimer.stop();
    if (m_model->heldCount() == 0)
        return;
    m_model->release();
    emit RowAdded(m_model->size());
}

void ResultList::setBatched(bool batched) {
    m_batched = batched;
    if (!batched)
        addHeldRows();
    m_model->setFreeLater(batched);
}

void ResultList::prepareKindsOf(const QStringList& names) {
    m_kindsToPrepare = names;
    m_kindsPrepared = 0;
    // Well after the window has first been drawn, then in short steps between other events.
    m_prepareTimer.start(kPrepareFirstMs);
}

void ResultList::prepareSomeKinds() {
    m_prepareTimer.setInterval(0);
    QElapsedTimer step;
    step.start();
    // Only the first name of a kind costs more than a look-up in the tables.
    while (m_kindsPrepared < m_kindsToPrepare.size() && step.elapsed() < kPrepareStepMs) {
        const int typeId =
            FileTypes::typeIdForName(FileNames::displayText(m_kindsToPrepare[m_kindsPrepared++]));
        FileIcons::largeIcon(typeId);
        FileIcons::smallIcon(typeId);
    }
    if (m_kindsPrepared >= m_kindsToPrepare.size()) {
        m_prepareTimer.stop();
        m_kindsToPrepare.clear();
    }
}

void ResultList::searchEnded(const QString& targetFolder, std::vector<QStringList> targetNames) {
    stopContentCheck();
    addHeldRows();
    m_searchedFolder = targetFolder;
    RowStore::View rows = m_model->rowsToCheck();
    if (rows.first() == rows.end())
        return;
    m_contentCheck =
        std::make_unique<ContentCheck>(targetFolder, std::move(targetNames), std::move(rows));
    connect(m_contentCheck.get(), &ContentCheck::Ranked, m_model, &ResultModel::setRanks);
    connect(m_contentCheck.get(), &ContentCheck::Same, m_model, &ResultModel::setSameContent);
    connect(m_contentCheck.get(), &ContentCheck::Finished, this, &ResultList::ContentChecked);
    m_contentCheck->start();
}

void ResultList::stopContentCheck() {
    if (!m_contentCheck)
        return;
    const bool running = m_contentCheck->isRunning();
    if (!running) {
        m_contentCheck.reset();
        return;
    }
    // The thread frees what it was given before it ends: the window does not wait for that.
    m_contentCheck->requestStop();
    ContentCheck* ending = m_contentCheck.get();
    connect(ending, &ContentCheck::Done, this, [this, ending] {
        // Not deleted in the middle of its own signal.
        for (std::unique_ptr<ContentCheck>& check : m_endingChecks) {
            if (check.get() == ending)
                check.release()->deleteLater();
        }
        std::erase(m_endingChecks, nullptr);
    });
    m_endingChecks.push_back(std::move(m_contentCheck));
    emit ContentChecked();
}

bool ResultList::isCheckingContent() const {
    return m_contentCheck != nullptr && m_contentCheck->isRunning();
}

CompareWindow* ResultList::compareRow(qsizetype row, const QString& targetPath) {
    if (row < 0 || row >= rowCount())
        return nullptr;
    const QString key = rowKey(row);
    QPointer<CompareWindow>& open = m_comparisons[key];
    if (open.isNull()) {
        open = new CompareWindow(rowText(row), targetPath, key, window());
        connect(open, &QObject::destroyed, this, [this, key] { m_comparisons.remove(key); });
    }
    open->show();
    open->raise();
    open->activateWindow();
    return open;
}

qint64 ResultList::sizeOf(const QString& key) const {
    const qsizetype row = m_model->find(RowKey::fromPath(key));
    return row >= 0 ? m_model->row(row).size : 0;
}

qsizetype ResultList::singleSelectedRow() const {
    const QModelIndexList rows = selectionModel()->selectedRows();
    return rows.size() == 1 ? rows[0].row() : -1;
}

void ResultList::checkNewestCandidates() {
    m_model->checkNewestCandidates();
}

void ResultList::uncheckSameContent() {
    m_model->uncheckSameContent();
}

void ResultList::removeAllRows() {
    stopContentCheck();
    m_searchedFolder.clear();
    m_batchTimer.stop();
    m_model->clear();
    // Nothing is sorted any more; the direction stays for the next click to reverse.
    header()->setSortIndicator(-1, m_sortOrder);
}

void ResultList::clearImages() {
    m_model->clearImages();
}

qsizetype ResultList::rowCount() const {
    return m_model->size();
}

QString ResultList::rowKey(qsizetype row) const {
    return row >= 0 && row < rowCount() ? m_model->keyText(row) : QString();
}

QString ResultList::rowText(qsizetype row) const {
    return row >= 0 && row < rowCount() ? m_model->rowText(row) : QString();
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
    return row >= 0 && row < rowCount() ? int(m_model->imageOf(row)) : -1;
}

int ResultList::smallIconOf(qsizetype row) const {
    return row >= 0 && row < rowCount() ? int(m_model->imageOf(row)) : -1;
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
    addHeldRows();
    m_sortKey = column;
    m_sortOrder = m_sortOrder == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    m_model->sortRows(m_sortKey, m_sortOrder);
    header()->setSortIndicator(m_sortKey, m_sortOrder);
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
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && before.isValid()) {
        emit CompareRequested(before.row());
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
    const QModelIndex after = currentIndex();
    if (after.isValid() && after.row() != before.row() && isRowSelected(after.row()))
        emit ItemClick(after.row());
}
