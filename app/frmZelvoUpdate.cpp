// The folder update: copying the checked files over their namesakes, and the batch file that
// does the same later through XCOPY.
#include "app/frmZelvo.h"

#include "AppInfo.h"
#include "components/application/MessageDialogs.h"
#include "components/files/paths/FileNames.h"
#include "components/views/FileListView.h"
#include "search/ResultList.h"
#include "search/ResultModel.h"
#include "update/CopyProgressDialog.h"
#include "update/ShellCopy.h"
#include "update/batch/BatchFile.h"
#include "update/copy/CopyLists.h"
#include "update/copy/CopyQuestion.h"
#include "update/copy/FileCopier.h"

#include <QLabel>
#include <QStandardPaths>

namespace {

QList<ResultRowData> resultRows(const ResultList& list) {
    QList<ResultRowData> rows;
    const qsizetype count = list.rowCount();
    rows.reserve(count);
    for (qsizetype i = 0; i < count; ++i)
        rows.append({list.rowKey(i), list.rowText(i), list.isChecked(i)});
    return rows;
}

QStringList targetNames(const FileListView& list) {
    QStringList names;
    const qsizetype count = list.rowCount();
    names.reserve(count);
    for (qsizetype i = 0; i < count; ++i)
        names.append(list.rowText(i));
    return names;
}

} // namespace

// The question before the copy: where it writes, the pairs and their bytes, and a warning when
// the target folder is not the one the rows were searched against.
bool frmZelvo::ConfirmCopy(const QString& title) {
    const QList<ResultRowData> rows = resultRows(*lsvFind);
    const QStringList names = targetNames(*lsvFolder);
    const QString folder = panel(QStringLiteral("Folder"))->text();
    QStringList sources;
    QStringList targets;
    qint64 bytes = 0;
    for (const RowPair& pair : FindPairs(rows, names, Qt::CaseInsensitive)) {
        sources.append(rows[pair.row].key);
        targets.append(FileNames::join(folder, names[pair.target]));
        bytes += lsvFind->resultModel()->row(pair.row).size;
    }
    const QString searched = lsvFind->searchedFolder();
    const CopyQuestion::Text question = CopyQuestion::Build(
        folder, searched.isEmpty() ? folder : searched, sources, targets, ByteCountText(bytes));
    const int style =
        question.otherFolder ? MessageDialogs::StyleWarningOkCancel : MessageDialogs::StyleOkCancel;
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

    // Disabled only while the lists are built; the copy's own dialog needs the window enabled.
    setEnabled(false);
    const CopyLists lists = BuildCopyLists(resultRows(*lsvFind), targetNames(*lsvFolder),
                                           panel(QStringLiteral("Folder"))->text());
    setEnabled(true);

    m_copyRunning = true;
    CopyReport report;
    const int result = ShellTools::CopyFiles(lists.sources, lists.targets, 0, this, &report);

    for (qsizetype i = 0; i < lsvFind->rowCount(); ++i)
        lsvFind->setChecked(i, false);
    lsvFolder->Refresh();

    // Pairs the user chose to keep count as done: only a failure or a cancel is reported as one.
    const bool copied = result == ShellTools::CopySucceeded;
    ShowInfo(copied ? QStringLiteral("コピー完了しました")
                    : QStringLiteral("コピー失敗、または中断しました"));
    // The outcome, and where the replaced files' old content went, so that a wrong check mark
    // can be undone from the trash.
    QString message = panel(QStringLiteral("Info"))->text();
    if (report.timeOnly > 0)
        message += QLatin1Char('\n') + ShellTools::TimeOnlyText(report.timeOnly);
    if (report.trashed > 0)
        message += QLatin1Char('\n') + ShellTools::TrashedFilesText(report.trashed);
    // A close that nobody watches (a signal, the session ending) ended the copy: no box waits.
    if (!m_closeBySystem)
        MessageDialogs::Show(
            this, message,
            copied ? MessageDialogs::StyleInformation : MessageDialogs::StyleExclamation, title);
    m_copyRunning = false;
    if (m_closeAfterCopy) {
        m_closeAfterCopy = false;
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
    }
}

void frmZelvo::CreateBatchFile() {
    // The caption is left alone here, even while minimized.
    SetInfoText(QStringLiteral("バッチファイルを作成中・・・"));
    const QList<ResultRowData> rows = resultRows(*lsvFind);
    const QStringList names = targetNames(*lsvFolder);
    const QString folder = panel(QStringLiteral("Folder"))->text();
    // Zelvo.sh makes the copy's pairs; Zelvo.bat keeps to the case-exact ones.
    const BatchFile::Outcome outcome = BatchFile::Create(
        GetDesktopPath(), BatchFile::MatchPairs(rows, names, folder),
        BatchFile::MatchPairs(rows, names, folder, Qt::CaseInsensitive), XOption());
    SetInfoText(outcome.info);
    MessageDialogs::Show(this, outcome.message, outcome.style, QString());
}

QString frmZelvo::GetDesktopPath() {
    return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
}
