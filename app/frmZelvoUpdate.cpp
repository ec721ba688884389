// The folder update as the window shows it: the copy's question, steps and outcome, and the batch
// file's, around the work of the FolderUpdate.
#include "app/frmZelvo.h"

#include "AppInfo.h"
#include "app/FolderUpdate.h"
#include "components/application/MessageDialogs.h"
#include "search/ResultList.h"
#include "update/CopyProgressDialog.h"
#include "update/copy/CopyQuestion.h"

#include <QStandardPaths>

namespace {

// The message box's style for an outcome: the information icon, or the exclamation mark.
int styleOf(Outputs::Severity severity) {
    return severity == Outputs::Severity::Information ? MessageDialogs::StyleInformation
                                                      : MessageDialogs::StyleExclamation;
}

} // namespace

// The question before the copy: where it writes, the pairs and their bytes, and a warning when
// the target folder is not the one the rows were searched against.
bool frmZelvo::ConfirmCopy(const QString& title) {
    const QList<CopyPair> pairs = m_update->pairs(m_state.folderPath, Qt::CaseInsensitive);
    QStringList sources;
    QStringList targets;
    qint64 bytes = 0;
    for (const CopyPair& pair : pairs) {
        sources.append(pair.source);
        targets.append(pair.target);
        bytes += lsvFind->sizeOf(pair.source);
    }
    const QString& searched = lsvFind->searchedFolder();
    const CopyQuestion::Text question =
        CopyQuestion::Build(m_state.folderPath, searched.isEmpty() ? m_state.folderPath : searched,
                            sources, targets, ByteCountText(bytes));
    // Writing into a folder the rows were not searched against defaults to Cancel.
    const int style = question.otherFolder
                          ? MessageDialogs::StyleWarningOkCancel | MessageDialogs::DefaultSecond
                          : MessageDialogs::StyleOkCancel;
    return MessageDialogs::Show(this, question.message, style, title, question.details) !=
           MessageDialogs::AnswerCancel;
}

void frmZelvo::CopyCheckedFiles() {
    const QString title = QString::fromUtf8(AppInfo::ExeName);
    if (!ConfirmCopy(title))
        return;
    ShowInfo(QStringLiteral("コピー中..."));
    // The copy reads and writes the files the content check would read.
    lsvFind->stopContentCheck();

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
