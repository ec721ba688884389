#pragma once

#include "update/batch/Outputs.h"
#include "update/copy/CopyPair.h"

#include <QList>
#include <QString>

class FileListView;
class QWidget;
class ResultList;

// The folder update from the checked result rows: their pairs with the namesakes in the target
// list, the copy over those namesakes with what follows it (every check mark cleared, the target
// list read anew), and the batch files that do the same later. The window asks and tells (the
// question, the Info panel, the message box); this object does the work.
class FolderUpdate final {
    Q_DISABLE_COPY_MOVE(FolderUpdate)

public:
    FolderUpdate(ResultList* results, FileListView* targets);

    // The checked rows, each with every target file of the same name in `folder`: letter case
    // ignored for the copy, counted for the batch file.
    QList<CopyPair> pairs(const QString& folder, Qt::CaseSensitivity sensitivity) const;

    struct CopyOutcome {
        QString info;    // the Info panel's text
        QString message; // the message box's text
        Outputs::Severity severity = Outputs::Severity::Warning;
    };
    // Copies the pairs, then clears every row's check mark, whatever the outcome, and has the
    // target list read its folder again.
    CopyOutcome copy(const QList<CopyPair>& pairs, QWidget* owner);

    // Zelvo.bat for the exact pairs of `folder` and Zelvo.sh for the copy's, in the desktop folder.
    Outputs::Outcome batch(const QString& folder, const QString& desktop,
                           const QString& option) const;

private:
    ResultList* m_results = nullptr;
    FileListView* m_targets = nullptr;
};
