#include "app/FolderUpdate.h"

#include "components/views/FileListView.h"
#include "search/ResultList.h"
#include "update/ShellCopy.h"
#include "update/copy/CopyLists.h"
#include "update/copy/FileCopier.h"

FolderUpdate::FolderUpdate(ResultList* results, FileListView* targets)
    : m_results(results)
    , m_targets(targets) {}

QList<CopyPair> FolderUpdate::pairs(const QString& folder, Qt::CaseSensitivity sensitivity) const {
    QList<ResultRowData> rows;
    const qsizetype rowCount = m_results->rowCount();
    rows.reserve(rowCount);
    for (qsizetype i = 0; i < rowCount; ++i)
        rows.append({m_results->rowKey(i), m_results->rowText(i), m_results->isChecked(i)});
    QStringList names;
    const qsizetype targetCount = m_targets->rowCount();
    names.reserve(targetCount);
    for (qsizetype i = 0; i < targetCount; ++i)
        names.append(m_targets->rowText(i));
    return FindPairs(rows, names, folder, sensitivity);
}

FolderUpdate::CopyOutcome FolderUpdate::copy(const QList<CopyPair>& pairs, QWidget* owner) {
    CopyReport report;
    const ShellTools::CopyResult result = ShellTools::CopyFiles(pairs, owner, &report);

    for (qsizetype i = 0; i < m_results->rowCount(); ++i)
        m_results->setChecked(i, false);
    m_targets->Refresh();

    // Pairs the user chose to keep count as done: only a failure or a cancel is reported as one.
    CopyOutcome outcome;
    if (result == ShellTools::CopyResult::Succeeded) {
        outcome.info = QStringLiteral("コピー完了しました");
        outcome.severity = Outputs::Severity::Information;
    } else {
        outcome.info = QStringLiteral("コピー失敗、または中断しました");
    }
    // Where the replaced files' old content went, so that a wrong check mark can be undone from
    // the trash.
    outcome.message = outcome.info;
    if (report.timeOnly > 0)
        outcome.message += QLatin1Char('\n') + ShellTools::TimeOnlyText(report.timeOnly);
    if (report.trashed > 0)
        outcome.message += QLatin1Char('\n') + ShellTools::TrashedFilesText(report.trashed);
    return outcome;
}

Outputs::Outcome FolderUpdate::batch(const QString& folder, const QString& desktop,
                                     const QString& option) const {
    // Zelvo.sh makes the copy's pairs; Zelvo.bat keeps to the case-exact ones.
    return Outputs::Create(desktop, pairs(folder, Qt::CaseSensitive),
                           pairs(folder, Qt::CaseInsensitive), option);
}
