#pragma once

#include "update/copy/CopyPace.h"
#include "update/copy/FileCopier.h"

#include <QDialog>
#include <QElapsedTimer>

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;
class QTreeWidget;

// What the user sees of a running copy: the pair in hand, files and bytes done of their totals,
// from the first second on the speed and the time left, and Cancel, in as little room as they
// need; and
// at the end, when any pair failed or was skipped or any target was replaced, how many old files
// are in the trash and the lists of the pairs that failed and of those skipped, apart. Esc and
// the close box cancel while the copy runs. It follows the copier's signals and never touches
// files.
class CopyProgressDialog final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CopyProgressDialog)

public:
    explicit CopyProgressDialog(FileCopier* copier, QWidget* parent = nullptr);

    // Shows the report: through the report handler while one is set, else, when there is
    // anything to say, on this dialog's report page, modally, until the user closes it.
    void report(const CopyReport& report);
    // Switches to the report page without waiting.
    void showReport(const CopyReport& report);
    static bool hasNews(const CopyReport& report);

    QString currentText() const;
    QString filesText() const;
    QString bytesText() const;
    QString paceText() const;
    QPushButton* cancelButton() const { return m_cancel; }
    QTreeWidget* failureList() const { return m_failures; }
    QTreeWidget* skippedList() const { return m_skipped; }
    QString summaryText() const;
    bool isReporting() const;

    void reject() override;

private:
    void onProgress(int filesDone, int filesTotal, qint64 bytesDone, qint64 bytesTotal);
    void onCancel();

    FileCopier* m_copier = nullptr;
    QWidget* m_progressPage = nullptr;
    QWidget* m_reportPage = nullptr;
    QElapsedTimer m_clock; // from the first file on
    QLabel* m_current = nullptr;
    QLabel* m_target = nullptr;
    QLabel* m_files = nullptr;
    QLabel* m_bytes = nullptr;
    QLabel* m_pace = nullptr;
    QProgressBar* m_bar = nullptr;
    QPushButton* m_cancel = nullptr;
    QLabel* m_summary = nullptr;
    QLabel* m_failuresTitle = nullptr;
    QTreeWidget* m_failures = nullptr;
    QLabel* m_skippedTitle = nullptr;
    QTreeWidget* m_skipped = nullptr;
    QString m_currentPath;
};

namespace ShellTools {

// Test seam: while set, the report at the end of CopyFiles goes to the handler instead of a
// dialog, whatever it holds.
using CopyReportHandler = std::function<void(QWidget* owner, const CopyReport& report)>;
void SetCopyReportHandler(CopyReportHandler handler);

} // namespace ShellTools
