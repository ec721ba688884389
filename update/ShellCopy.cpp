/*
 * Runs a FileCopier to its end inside a blocking call. RunWithDelayedDialog() turns an event loop
 * meanwhile, the copier's questions arrive as signals and are answered back into it, and the
 * report then goes to the dialog and the caller. Two globals let CancelCopyUnattended(), called
 * while that loop turns, stop the copy and keep further dialogs away.
 */
#include "update/ShellCopy.h"

#include "AppInfo.h"
#include "components/application/MessageDialogs.h"
#include "components/files/paths/FileNames.h"
#include "update/CopyProgressDialog.h"
#include "update/ReplaceConfirmation.h"
#include "update/WorkerDialog.h"
#include "update/copy/FileCopier.h"

namespace {

// The question names this many files at most.
constexpr qsizetype NamedTargets = 10;

// The copy that runs now, and whether a close nobody watches has asked it to end.
FileCopier* g_runningCopier = nullptr;
bool g_unattended = false;

// Registers the copy for as long as this object lives. The flag is reset at the start, so an
// earlier unattended close does not silence this copy. One copy at a time is assumed: the end
// clears the pointer rather than restoring a former one.
struct RunningCopy {
    explicit RunningCopy(FileCopier* copier) {
        g_runningCopier = copier;
        g_unattended = false;
    }
    ~RunningCopy() { g_runningCopier = nullptr; }
    Q_DISABLE_COPY_MOVE(RunningCopy)
};

} // namespace

namespace ShellTools {

QString NoTrashQuestionText(const QStringList& targets) {
    QString text =
        QStringLiteral("次の %1 件のファイルは、ごみ箱を作れない場所にあります。置き換えると、"
                       "元のファイルは元に戻せません。\n\n")
            .arg(targets.size());
    // With 12 targets this lists 10 and the line below counts the other 2; with exactly 10 that
    // line is left out.
    for (const QString& target : targets.mid(0, NamedTargets))
        text += QStringLiteral("    ") + FileNames::displayText(target) + QLatin1Char('\n');
    if (targets.size() > NamedTargets)
        text += QStringLiteral("    ほか %1 件\n").arg(targets.size() - NamedTargets);
    return text +
           QStringLiteral("\nごみ箱に残さずに置き換えますか?\n"
                          "「いいえ」を選ぶと、これらのファイルは置き換えずにスキップします。");
}

bool AskReplaceWithoutTrash(QWidget* owner, const QStringList& targets) {
    // The old files cannot be had back: Enter, like Escape, keeps them.
    return MessageDialogs::Show(owner, NoTrashQuestionText(targets),
                                MessageDialogs::StyleYesNo | MessageDialogs::DefaultSecond,
                                QString::fromUtf8(AppInfo::ExeName)) == MessageDialogs::AnswerYes;
}

void CancelCopyUnattended() {
    if (g_runningCopier == nullptr)
        return;
    // Set before cancel(), so that a question arriving afterwards already finds it.
    g_unattended = true;
    g_runningCopier->cancel();
}

QString TimeOnlyText(int pairs) {
    return QStringLiteral("内容が同じため日時だけ更新: %1 件").arg(pairs);
}

QString TrashedFilesText(int trashed) {
    return QStringLiteral("置き換えた %1 件の元のファイルはごみ箱にあります。").arg(trashed);
}

CopyResult CopyFiles(const QList<CopyPair>& pairs, QWidget* owner, CopyReport* outcome) {
    // Declared before the dialog and so destroyed after it, as the dialog keeps a pointer to it.
    FileCopier copier;
    CopyProgressDialog dialog(&copier, owner);
    // With nothing to copy, no report is made and `outcome` stays as the caller passed it.
    if (pairs.isEmpty())
        return CopyResult::Succeeded;

    const RunningCopy running(&copier);
    // The dialog as context makes the answer run in its thread, where widgets may be used. The box
    // belongs to the dialog only if that is already on screen, else to the owner.
    QObject::connect(
        &copier, &FileCopier::replaceQuestion, &dialog, [&](const ReplaceQuestion& question) {
            copier.answerReplace(g_unattended
                                     ? ReplaceAnswer::Cancel
                                     : AskReplace(dialog.isVisible() ? &dialog : owner, question));
        });
    QObject::connect(&copier, &FileCopier::trashQuestion, &dialog, [&](const QStringList& targets) {
        // When unattended, the test stops before the box opens and the answer is No.
        copier.answerTrash(!g_unattended &&
                           AskReplaceWithoutTrash(dialog.isVisible() ? &dialog : owner, targets));
    });
    RunWithDelayedDialog(copier, &FileCopier::finished, dialog, [&] { copier.start(pairs); });
    if (!g_unattended)
        dialog.report(copier.report());
    if (outcome != nullptr)
        *outcome = copier.report();
    // Asked before allDone(), so that a copy cut short is not reported as failed.
    if (copier.wasCancelled())
        return CopyResult::Cancelled;
    return copier.allDone() ? CopyResult::Succeeded : CopyResult::Failed;
}

int CopyFiles(const QString& sources, const QString& targets, int flags, QWidget* owner,
              CopyReport* outcome) {
    Q_UNUSED(flags) // the shell's option bits: no caller passes any
    const CopyPairs parsed = PairsFromLists(sources, targets);
    // The cast relies on the order of CopyResult: 0 succeeded, 1 failed, 2 cancelled.
    if (parsed.error.isEmpty())
        return static_cast<int>(CopyFiles(parsed.pairs, owner, outcome));
    // This copier is never started; the dialog only needs one to be built. The parse error is
    // reported as a single failure without paths.
    FileCopier copier;
    CopyProgressDialog dialog(&copier, owner);
    CopyReport report;
    report.failures.append({QString(), QString(), parsed.error});
    dialog.report(report);
    if (outcome != nullptr)
        *outcome = report;
    return static_cast<int>(CopyResult::Failed);
}

} // namespace ShellTools
