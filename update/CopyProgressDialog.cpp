/*
 * Shows one copy in two stages on a single dialog: a progress page driven by the copier's signals,
 * then a report page filled from a CopyReport. Both pages are built in the constructor, and which
 * of them is hidden doubles as the dialog's state, which decides what Esc does. Cancelling only
 * asks the copier to stop and leaves the dialog open. A handler shared by the whole process, while
 * set, receives the report instead of the page.
 */
#include "update/CopyProgressDialog.h"

#include "components/files/paths/FileNames.h"
#include "update/ShellCopy.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr int DialogWidth = 520;
// The bar counts thousandths of the whole, since QProgressBar takes int values and a byte total
// can exceed them.
constexpr int BarSteps = 1000;

// Hands out a reference to the one stored handler, so that the setter can assign through it; an
// empty one means the dialog is used.
ShellTools::CopyReportHandler& reportHandler() {
    static ShellTools::CopyReportHandler current;
    return current;
}

QLabel* plainLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    // QLabel would otherwise guess the format, and a file name holding tags would be drawn as rich
    // text.
    label->setTextFormat(Qt::PlainText);
    return label;
}

QTreeWidget* pairList(QWidget* parent) {
    auto* list = new QTreeWidget(parent);
    list->setHeaderLabels(
        {QStringLiteral("コピー先"), QStringLiteral("コピー元"), QStringLiteral("理由")});
    list->setRootIsDecorated(false);
    return list;
}

// Clearing first lets a later report replace an earlier one. Each row belongs to the list through
// its constructor, so clear() deletes it.
void fillPairList(QTreeWidget* list, const QList<CopyFailure>& pairs) {
    list->clear();
    for (const CopyFailure& pair : pairs) {
        auto* row = new QTreeWidgetItem(list, {FileNames::displayText(pair.target),
                                               FileNames::displayText(pair.source), pair.reason});
        // The tooltip gives the full text where a column is too narrow; the bound matches the
        // three header labels.
        for (int column = 0; column < 3; ++column)
            row->setToolTip(column, row->text(column));
    }
    // The width is measured from the rows, so this has to follow the loop.
    list->resizeColumnToContents(0);
}

// Builds one line for each count that is not zero, after a first line that is always there. With 3
// copied, 1 failed and 2 trashed the text has three lines, in that order.
QString summaryOf(const CopyReport& report) {
    QStringList lines;
    lines << QStringLiteral("%1 件のファイルをコピーしました。").arg(report.copied);
    if (report.timeOnly > 0)
        lines << ShellTools::TimeOnlyText(report.timeOnly);
    if (!report.failures.isEmpty())
        lines << QStringLiteral("%1 件のファイルをコピーできませんでした。")
                     .arg(report.failures.size());
    if (report.trashed > 0)
        lines << ShellTools::TrashedFilesText(report.trashed);
    // This line begins with "of those", so it has to stay directly behind the line on trashed
    // files.
    if (report.trashedElsewhere > 0)
        lines << QStringLiteral(
                     "そのうち %1 件は、コピー先のファイルシステムにごみ箱を作れないため、"
                     "ホームのごみ箱へ複製しました。")
                     .arg(report.trashedElsewhere);
    if (report.replacedWithoutTrash > 0)
        lines << QStringLiteral("%1 件の元のファイルは、ごみ箱に残さずに置き換えました。")
                     .arg(report.replacedWithoutTrash);
    if (!report.skipped.isEmpty())
        lines << QStringLiteral("%1 件のファイルは置き換えずにスキップしました。")
                     .arg(report.skipped.size());
    if (report.cancelled)
        lines << QStringLiteral("コピーは中断されました。");
    return lines.join(QLatin1Char('\n'));
}

} // namespace

// The copier is borrowed, not owned: onCancel() and reject() call it, so it must outlive the
// dialog.
CopyProgressDialog::CopyProgressDialog(FileCopier* copier, QWidget* parent)
    : QDialog(parent)
    , m_copier(copier) {
    setWindowTitle(QStringLiteral("コピー中"));
    setFixedWidth(DialogWidth);

    auto* progressPage = new QWidget(this);
    m_progressPage = progressPage;
    m_current = plainLabel(progressPage);
    m_target = plainLabel(progressPage);
    m_bar = new QProgressBar(progressPage);
    m_bar->setRange(0, BarSteps);
    m_bar->setTextVisible(false);
    m_files = plainLabel(progressPage);
    m_bytes = plainLabel(progressPage);
    m_pace = plainLabel(progressPage);
    m_cancel = new QPushButton(QStringLiteral("キャンセル"), progressPage);
    auto* counts = new QHBoxLayout;
    counts->addWidget(m_files);
    counts->addStretch();
    counts->addWidget(m_bytes);
    // The pace shares its line with the button, which would otherwise stand on one of its own.
    auto* paceAndCancel = new QHBoxLayout;
    paceAndCancel->addWidget(m_pace);
    paceAndCancel->addStretch();
    paceAndCancel->addWidget(m_cancel);
    auto* progressLayout = new QVBoxLayout(progressPage);
    progressLayout->addWidget(m_current);
    progressLayout->addWidget(m_target);
    progressLayout->addWidget(m_bar);
    progressLayout->addLayout(counts);
    progressLayout->addLayout(paceAndCancel);

    auto* reportPage = new QWidget(this);
    m_reportPage = reportPage;
    m_summary = plainLabel(reportPage);
    // Long lines (a trash on another file system) wrap rather than run past the dialog.
    m_summary->setWordWrap(true);
    m_failuresTitle = plainLabel(reportPage);
    m_failuresTitle->setText(QStringLiteral("コピーできなかったファイル:"));
    m_failures = pairList(reportPage);
    m_failures->setMinimumHeight(160);
    m_skippedTitle = plainLabel(reportPage);
    m_skippedTitle->setText(QStringLiteral("置き換えなかったファイル:"));
    m_skipped = pairList(reportPage);
    auto* close = new QPushButton(QStringLiteral("閉じる"), reportPage);
    auto* reportButtons = new QHBoxLayout;
    reportButtons->addStretch();
    reportButtons->addWidget(close);
    auto* reportLayout = new QVBoxLayout(reportPage);
    reportLayout->addWidget(m_summary);
    reportLayout->addWidget(m_failuresTitle);
    reportLayout->addWidget(m_failures);
    reportLayout->addWidget(m_skippedTitle);
    reportLayout->addWidget(m_skipped);
    reportLayout->addLayout(reportButtons);

    // One page shown at a time, and the dialog as high as that page: the report's lists do not
    // make room for themselves while the copy runs.
    reportPage->hide();
    auto* layout = new QVBoxLayout(this);
    // Each page's own layout brings its margins; margins here would double them.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(progressPage);
    layout->addWidget(reportPage);

    connect(m_cancel, &QPushButton::clicked, this, &CopyProgressDialog::onCancel);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    connect(
        copier, &FileCopier::fileStarted, this,
        [this](int, const QString& source, const QString& target) {
            // The clock starts with the first file, so time spent before it does not lower the
            // speed. Later files find it valid and leave it running.
            if (!m_clock.isValid())
                m_clock.start();
            // The label holds only a shortened name, so the full path is kept for currentText().
            m_currentPath = source;
            const QFontMetrics metrics(m_current->font());
            // 520 - 40 leaves 480 pixels for the text, narrower than the fixed dialog.
            const int width = DialogWidth - 40;
            m_current->setText(metrics.elidedText(FileNames::displayText(FileNames::nameOf(source)),
                                                  Qt::ElideMiddle, width));
            m_current->setToolTip(FileNames::displayText(source));
            m_target->setText(metrics.elidedText(
                QStringLiteral("コピー先: ") + FileNames::displayText(FileNames::parentOf(target)),
                Qt::ElideMiddle, width));
            m_target->setToolTip(FileNames::displayText(target));
        });
    connect(copier, &FileCopier::progress, this, &CopyProgressDialog::onProgress);
    connect(copier, &FileCopier::committing, this, [this] {
        // After a cancel the label already says that the copy is stopping, and that message has to
        // stay.
        if (!m_copier->wasCancelled())
            m_target->setText(QStringLiteral("ディスクに書き込んでいます..."));
    });
    // Fills the labels before the first signal. Both totals are 0 here, so the bar is not touched.
    onProgress(0, 0, 0, 0);
}

void CopyProgressDialog::onProgress(int filesDone, int filesTotal, qint64 bytesDone,
                                    qint64 bytesTotal) {
    m_files->setText(QStringLiteral("ファイル: %1 / %2").arg(filesDone).arg(filesTotal));
    // The count is capped at the total, so the label cannot show more than the whole.
    m_bytes->setText(ByteCountText(qMin(bytesDone, bytesTotal)) + QStringLiteral(" / ") +
                     ByteCountText(bytesTotal));
    // Before the first file the clock is invalid and the elapsed time is passed as 0.
    const CopyPace pace =
        CopyPace::of(m_clock.isValid() ? m_clock.elapsed() : 0, bytesDone, bytesTotal);
    m_pace->setText(pace.known
                        ? QStringLiteral("速度: %1　%2").arg(pace.speedText(), pace.timeLeftText())
                        : QString());
    // Bytes drive the bar: 300 of 1200 gives 300 * 1000 / 1200 = 250. The product is 64 bits wide
    // and is narrowed only after the division. When there are no bytes to copy, as with empty
    // files, the file count takes over, so 1 of 4 files also gives 250.
    if (bytesTotal > 0)
        m_bar->setValue(int(qMin(bytesDone, bytesTotal) * BarSteps / bytesTotal));
    else if (filesTotal > 0)
        m_bar->setValue(filesDone * BarSteps / filesTotal);
}

// The disabled button also records that cancelling was asked for: reject() checks it so as not to
// cancel twice.
void CopyProgressDialog::onCancel() {
    m_copier->cancel();
    m_cancel->setEnabled(false);
    m_target->setText(QStringLiteral("中断しています..."));
}

// Closes the dialog only on the report page or once the copier has stopped. During a copy the
// first Esc cancels and keeps the dialog open; further ones do nothing.
void CopyProgressDialog::reject() {
    if (isReporting() || !m_copier->isRunning())
        QDialog::reject();
    else if (m_cancel->isEnabled())
        onCancel();
}

void CopyProgressDialog::showReport(const CopyReport& report) {
    setWindowTitle(QStringLiteral("コピーの結果"));
    m_summary->setText(summaryOf(report));
    fillPairList(m_failures, report.failures);
    fillPairList(m_skipped, report.skipped);
    m_failuresTitle->setVisible(!report.failures.isEmpty());
    m_failures->setVisible(!report.failures.isEmpty());
    m_skippedTitle->setVisible(!report.skipped.isEmpty());
    m_skipped->setVisible(!report.skipped.isEmpty());
    m_progressPage->hide();
    m_reportPage->show();
    // The size comes last because it depends on which page and which lists are visible now.
    adjustSize();
}

// A cancelled copy, or files that took only their times, do not count as news by themselves.
bool CopyProgressDialog::hasNews(const CopyReport& report) {
    // Old files kept in the trash of their own file system are the normal case: the window's
    // outcome message names their number.
    return !report.failures.isEmpty() || !report.skipped.isEmpty() || report.trashedElsewhere > 0 ||
           report.replacedWithoutTrash > 0;
}

// The handler comes before the check for news, so it also gets reports that the dialog would pass
// over. It is given the dialog's parent as owner, as the dialog itself may never have been shown.
void CopyProgressDialog::report(const CopyReport& report) {
    if (reportHandler()) {
        reportHandler()(parentWidget(), report);
        return;
    }
    if (!hasNews(report))
        return;
    showReport(report);
    exec();
}

QString CopyProgressDialog::summaryText() const {
    return m_summary->text();
}

QString CopyProgressDialog::currentText() const {
    return m_currentPath;
}

QString CopyProgressDialog::filesText() const {
    return m_files->text();
}

QString CopyProgressDialog::bytesText() const {
    return m_bytes->text();
}

QString CopyProgressDialog::paceText() const {
    return m_pace->text();
}

bool CopyProgressDialog::isReporting() const {
    // isVisible() would be false for as long as the dialog itself is not shown; isHidden() follows
    // only the page, so the answer is right straight after showReport().
    return !m_reportPage->isHidden();
}

namespace ShellTools {

// An empty handler brings the dialog back.
void SetCopyReportHandler(CopyReportHandler handler) {
    reportHandler() = std::move(handler);
}

} // namespace ShellTools
