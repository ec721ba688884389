/*
 * Shows two files side by side and tells whether their contents match. The constructor lays out
 * the grid, fills both sides' fields directly from the file system and then starts a thread for
 * the comparison. The result comes back through the window's event queue to showDifference, which
 * writes the verdict and the detail view. Widgets are touched on the window's own thread alone;
 * the worker uses the window only to read m_stop and to post that call. The destructor therefore
 * has to wait for the worker before any member goes.
 */
#include "search/CompareWindow.h"

#include "components/files/FileInfo.h"
#include "components/files/paths/FileNames.h"
#include "components/files/paths/FileTimes.h"
#include "components/files/paths/SameContent.h"
#include "search/match/LineDiff.h"
#include "search/match/ResultText.h"

#include <QFont>
#include <QFontDatabase>
#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QThread>

namespace {

// An invalid colour, the default case, means the line keeps the view's normal text colour;
// showDifference tests for that.
QColor colourOf(LineDiff::Line::Kind kind) {
    switch (kind) {
    case LineDiff::Line::Removed:
        return QColor(0xb0, 0x00, 0x00);
    case LineDiff::Line::Added:
        return QColor(0x00, 0x70, 0x00);
    case LineDiff::Line::Folded:
        return QColor(0x70, 0x70, 0x70);
    default:
        return {};
    }
}

} // namespace

CompareWindow::CompareWindow(const QString& name, const QString& targetPath,
                             const QString& foundPath, QWidget* parent)
    : QWidget(parent, Qt::Window) {
    // Closing destroys the window, so whoever keeps a pointer must notice its end, as ResultList
    // does with QPointer and destroyed.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("比較 - ") + FileNames::displayText(name));
    auto* grid = new QGridLayout(this);
    const QString heads[] = {QStringLiteral("比較対象"), QStringLiteral("検索結果")};
    const QString rows[] = {QStringLiteral("名前"), QStringLiteral("パス"),
                            QStringLiteral("サイズ"), QStringLiteral("更新日時")};
    // Column 0 holds the row names, so side 0 goes to column 1 and side 1 to column 2; row 0 is
    // for these headings.
    for (int side = 0; side < 2; ++side)
        grid->addWidget(new QLabel(heads[side], this), 0, side + 1);
    for (int field = 0; field < FieldCount; ++field) {
        grid->addWidget(new QLabel(rows[field], this), field + 1, 0);
        for (int side = 0; side < 2; ++side) {
            m_fields[side][field] = new QLabel(this);
            m_fields[side][field]->setTextInteractionFlags(Qt::TextSelectableByMouse);
            // A file name may hold markup such as "<b>"; left to detect the format itself, a
            // QLabel could render it instead of showing it.
            m_fields[side][field]->setTextFormat(Qt::PlainText);
            grid->addWidget(m_fields[side][field], field + 1, side + 1);
        }
    }
    // FieldCount is 4: the fields fill rows 1 to 4, the verdict row 5 and the detail view row 6,
    // which takes the spare height.
    m_verdict = new QLabel(this);
    grid->addWidget(m_verdict, FieldCount + 1, 0, 1, 3);
    m_detail = new QPlainTextEdit(this);
    m_detail->setReadOnly(true);
    m_detail->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_detail->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_detail->setAccessibleName(QStringLiteral("違い"));
    grid->addWidget(m_detail, FieldCount + 2, 0, 1, 3);
    grid->setRowStretch(FieldCount + 2, 1);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(2, 1);

    fillSide(Target, targetPath);
    fillSide(Found, foundPath);
    startComparing(targetPath, foundPath);
    resize(720, 480);
}

void CompareWindow::fillSide(Side side, const QString& path) {
    // Without a slash lastIndexOf gives -1, and mid(0) keeps the whole path as the name.
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    m_fields[side][NameField]->setText(FileNames::displayText(path.mid(slash + 1)));
    FileInfo info;
    // The name is already set, so an unreadable file still shows it; its path and time stay empty.
    if (!info.SetFile(path)) {
        m_fields[side][SizeField]->setText(QStringLiteral("読めません"));
        return;
    }
    m_fields[side][PathField]->setText(info.PathText());
    // The size text is padded for sorting in the result list; here the padding would only shift
    // it.
    m_fields[side][SizeField]->setText(ResultText::SizeText(info.Size()).trimmed());
    m_fields[side][TimeField]->setText(ResultText::TimeText(info.Modified()));
}

CompareWindow::~CompareWindow() {
    // The flag goes up before the wait, since compareFiles was given its address. A result already
    // posted but not delivered is dropped by Qt together with the window.
    m_stop.store(true);
    if (m_thread != nullptr) {
        m_thread->wait();
        delete m_thread;
    }
}

// Large files take long to read: the window stays responsive while a thread compares them, and
// hands the result over to it by a queued call.
void CompareWindow::startComparing(const QString& targetPath, const QString& foundPath) {
    m_verdict->setText(QStringLiteral("比較中..."));
    // The paths are captured by value because the thread outlives this call. create leaves the
    // thread to the caller, and the destructor deletes it.
    m_thread = QThread::create([this, targetPath, foundPath] {
        LineDiff::Comparison comparison = LineDiff::compareFiles(targetPath, foundPath, &m_stop);
        QMetaObject::invokeMethod(
            this,
            [this, comparison = std::move(comparison)] {
                // Set before the signal, so that isComparing is already false in slots of
                // Compared. The signal also comes when a file could not be read.
                m_compared = true;
                showDifference(comparison);
                emit Compared();
            },
            Qt::QueuedConnection);
    });
    m_thread->start();
}

void CompareWindow::showDifference(const LineDiff::Comparison& comparison) {
    const SameContent::Outcome& outcome = comparison.outcome;
    if (!outcome.readable) {
        m_verdict->setText(QStringLiteral("ファイルを読めません"));
        return;
    }
    m_verdict->setText(outcome.same ? QStringLiteral("内容が同じです")
                                    : QStringLiteral("内容が違います"));
    if (outcome.same)
        return;
    // No line diff was made, so the offset is shown instead; it must be set whenever the contents
    // differ and lines is empty.
    if (!comparison.lines) {
        m_detail->setPlainText(
            QStringLiteral("最初に違うバイトの位置: %1").arg(*outcome.firstDifference));
        return;
    }
    QTextCursor cursor(m_detail->document());
    bool first = true;
    for (const LineDiff::Line& line : *comparison.lines) {
        // Blocks go between lines, not after them: three lines make three blocks and no empty one
        // at the end.
        if (!first)
            cursor.insertBlock();
        first = false;
        // A fresh format for each line keeps the colour of the line before from running on.
        QTextCharFormat format;
        if (const QColor colour = colourOf(line.kind); colour.isValid())
            format.setForeground(colour);
        cursor.insertText(LineDiff::lineText(line), format);
    }
    // The view's own cursor stood where the text was inserted and moved along with it; this brings
    // the view back to the first line.
    m_detail->moveCursor(QTextCursor::Start);
}

QString CompareWindow::fieldText(Side side, Field field) const {
    return m_fields[side][field]->text();
}

QString CompareWindow::verdictText() const {
    return m_verdict->text();
}

// Splitting an empty text would give one empty line, so a view without detail gives an empty list.
QStringList CompareWindow::detailLines() const {
    const QString text = m_detail->toPlainText();
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}
