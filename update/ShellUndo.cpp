/*
 * Runs an UndoRunner to its end inside a blocking call and returns its result, with a small dialog
 * for progress and cancelling. The runner lives on UndoCopy()'s stack; a global points to it while
 * the event loop turns, so that CancelUndoUnattended() can reach it.
 */
#include "update/ShellUndo.h"

#include "AppInfo.h"
#include "update/WorkerDialog.h"
#include "update/copy/UndoRunner.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

UndoRunner* g_runningUndo = nullptr;

// What the user sees of a running undo. Esc and the close box cancel it, as its button does;
// the dialog goes when the undo has stopped.
class UndoProgressDialog final : public QDialog {
public:
    // The runner is held by reference and must outlive the dialog.
    UndoProgressDialog(UndoRunner& runner, QWidget* parent)
        : QDialog(parent)
        , m_runner(runner) {
        setObjectName(QStringLiteral("undoProgress"));
        setWindowTitle(QString::fromUtf8(AppInfo::ExeName));
        m_text = new QLabel(QStringLiteral("最後のコピーを元に戻しています..."), this);
        m_bar = new QProgressBar(this);
        m_bar->setTextVisible(false);
        // An empty range shows a busy bar until the first progress signal brings the total.
        m_bar->setRange(0, 0);
        m_count = new QLabel(this);
        m_cancel = new QPushButton(QStringLiteral("キャンセル"), this);
        auto* row = new QHBoxLayout;
        row->addWidget(m_count);
        row->addStretch();
        row->addWidget(m_cancel);
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(m_text);
        layout->addWidget(m_bar);
        layout->addLayout(row);
        connect(m_cancel, &QPushButton::clicked, this, &UndoProgressDialog::cancel);
        connect(&runner, &UndoRunner::progress, this, [this](int done, int total) {
            // The range goes first, so that the value is measured against the new total: 3 of 12
            // fills a quarter.
            m_bar->setRange(0, total);
            m_bar->setValue(done);
            m_count->setText(QStringLiteral("%1 / %2 ファイル").arg(done).arg(total));
        });
    }
    Q_DISABLE_COPY_MOVE(UndoProgressDialog)

    void reject() override {
        // Closes only when nothing runs. During an undo the first Esc cancels, and later ones find
        // the button disabled and do nothing.
        if (!m_runner.isRunning())
            QDialog::reject();
        else if (m_cancel->isEnabled())
            cancel();
    }

private:
    // Only asks the runner to stop; the dialog stays until UndoCopy() returns and destroys it.
    void cancel() {
        m_runner.cancel();
        m_cancel->setEnabled(false);
        m_text->setText(QStringLiteral("中断しています..."));
    }

    UndoRunner& m_runner;
    QLabel* m_text = nullptr;
    QProgressBar* m_bar = nullptr;
    QLabel* m_count = nullptr;
    QPushButton* m_cancel = nullptr;
};

} // namespace

namespace ShellTools {

Undo::Result UndoCopy(const JournalRun& run, QWidget* owner) {
    UndoRunner runner;
    UndoProgressDialog dialog(runner, owner);
    // Set before the loop starts and cleared before the runner goes out of scope, so the pointer
    // never outlasts it.
    g_runningUndo = &runner;
    RunWithDelayedDialog(runner, &UndoRunner::finished, dialog, [&] { runner.start(run); });
    g_runningUndo = nullptr;
    return runner.result();
}

void CancelUndoUnattended() {
    // UndoCopy() still ends in its usual way after this, and its caller gets the result.
    if (g_runningUndo != nullptr)
        g_runningUndo->cancel();
}

} // namespace ShellTools
