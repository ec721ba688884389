// The folder update as the window shows it: the copy's question, steps and outcome, and the batch
// file's, around the work of the FolderUpdate.
#include "app/frmZelvo.h"

#include "AppInfo.h"
#include "app/FolderUpdate.h"
#include "components/application/MessageDialogs.h"

#include <QStandardPaths>

namespace {

// The message box's style for an outcome: the information icon, or the exclamation mark.
int styleOf(Outputs::Severity severity) {
    return severity == Outputs::Severity::Information ? MessageDialogs::StyleInformation
                                                      : MessageDialogs::StyleExclamation;
}

} // namespace

void frmZelvo::CopyCheckedFiles() {
    const QString title = QString::fromUtf8(AppInfo::ExeName);
    if (MessageDialogs::Show(this, QStringLiteral("コピーを開始します"),
                             MessageDialogs::StyleOkCancel, title) == MessageDialogs::AnswerCancel)
        return;
    ShowInfo(QStringLiteral("コピー中..."));

    // Disabled only while the pairs are found; the copy's own dialog needs the window enabled.
    setEnabled(false);
    const QList<CopyPair> pairs = m_update->pairs(m_state.folderPath, Qt::CaseInsensitive);
    setEnabled(true);

    setActivity(Activity::Copying);
    const FolderUpdate::CopyOutcome outcome = m_update->copy(pairs, this);
    ShowInfo(outcome.info);
    // A close that nobody watches (a signal, the session ending) ended the copy: no box waits.
    if (m_activity.close != CloseReason::System)
        MessageDialogs::Show(this, outcome.message, styleOf(outcome.severity), title);
    setActivity(Activity::Idle);
}

void frmZelvo::CreateBatchFile() {
    // The caption is left alone here, even while minimized.
    SetInfoText(QStringLiteral("バッチファイルを作成中・・・"));
    const Outputs::Outcome outcome =
        m_update->batch(m_state.folderPath, GetDesktopPath(), XOption());
    SetInfoText(outcome.info);
    MessageDialogs::Show(this, outcome.message, styleOf(outcome.severity), QString());
}

QString frmZelvo::GetDesktopPath() {
    return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
}
