#include "update/ShellCopy.h"

#include "update/CopyProgressDialog.h"
#include "update/ReplaceConfirmation.h"
#include "update/copy/FileCopier.h"

#include <QEventLoop>
#include <QTimer>

namespace {

// A short copy ends before its dialog would show, so nothing flashes up.
constexpr int DialogDelayMs = 300;

} // namespace

namespace ShellTools {

int CopyFiles(const QString& sources, const QString& targets, int flags, QWidget* owner) {
    Q_UNUSED(flags) // the shell's option bits: the window passes none

    FileCopier copier;
    CopyProgressDialog dialog(&copier, owner);
    const CopyPairs parsed = PairsFromLists(sources, targets);
    if (!parsed.error.isEmpty()) {
        CopyReport report;
        report.failures.append({QString(), QString(), parsed.error});
        dialog.report(report);
        return CopyFailed;
    }
    if (parsed.pairs.isEmpty())
        return CopySucceeded;

    QObject::connect(
        &copier, &FileCopier::replaceQuestion, &dialog, [&](const ReplaceQuestion& question) {
            copier.answerReplace(AskReplace(dialog.isVisible() ? &dialog : owner, question));
        });
    QEventLoop loop;
    QObject::connect(&copier, &FileCopier::finished, &loop, &QEventLoop::quit);
    QTimer delay;
    delay.setSingleShot(true);
    QObject::connect(&delay, &QTimer::timeout, &loop, &QEventLoop::quit);

    copier.start(parsed.pairs);
    delay.start(DialogDelayMs);
    // Until the modal dialog shows, clicks and keys wait, so the window cannot start a second
    // copy under this one.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (copier.isRunning()) {
        dialog.setWindowModality(Qt::ApplicationModal);
        dialog.show();
        loop.exec();
    }
    dialog.report(copier.report());
    if (copier.wasCancelled())
        return CopyCancelled;
    return copier.allDone() ? CopySucceeded : CopyFailed;
}

} // namespace ShellTools
