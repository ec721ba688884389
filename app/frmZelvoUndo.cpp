// The undo of the last copy: the Edit menu's first command, over the copy journal, for the
// window's copies and those of zelvo-cli alike, also after a restart. It runs off the window's
// thread, as the copy does, with the commands off meanwhile.
#include "app/frmZelvo.h"

#include "AppInfo.h"
#include "components/application/MessageDialogs.h"
#include "components/views/FileListView.h"
#include "update/ShellUndo.h"
#include "update/copy/CopyJournal.h"
#include "update/copy/Undo.h"

void frmZelvo::refreshUndo() {
    m_undoAvailable = CopyJournal::hasRunToUndo();
}

void frmZelvo::UndoLastCopy() {
    // A shortcut can arrive while a search or a copy runs (enabled when last looked at).
    if (m_activity.activity != Activity::Idle)
        return;
    const std::optional<JournalRun> run = CopyJournal::lastToUndo();
    m_undoAvailable = run.has_value();
    UpdateCommandState();
    if (!run)
        return;
    const QString title = QString::fromUtf8(AppInfo::ExeName);
    if (MessageDialogs::Show(this, Undo::ConfirmText(*run), MessageDialogs::StyleOkCancel, title) !=
        MessageDialogs::AnswerOk)
        return;
    setActivity(Activity::Copying);
    const Undo::Result result = ShellTools::UndoCopy(*run, this);
    lsvFolder->Refresh();
    refreshUndo();
    // A close that nobody watches (a signal, the session ending) ended the undo: no box waits.
    if (m_activity.close != CloseReason::System)
        MessageDialogs::Show(this, Undo::OutcomeText(result),
                             result.left.isEmpty() && !result.cancelled
                                 ? MessageDialogs::StyleInformation
                                 : MessageDialogs::StyleExclamation,
                             title);
    setActivity(Activity::Idle);
}
