#pragma once

#include <QString>
#include <QStringList>

class QWidget;
struct CopyReport;

namespace ShellTools {

// What CopyFiles answers. A pair the user chose to keep as it was is no failure: with every pair
// copied or kept by choice the copy succeeded.
inline constexpr int CopySucceeded = 0;
inline constexpr int CopyFailed = 1;
inline constexpr int CopyCancelled = 2;

// Copies the i-th source to the i-th target with FileCopier, showing its progress and asking
// before a target that is not older is replaced. Each path in a list ends with a NUL, and one
// more NUL ends the list. The report page shows only what the user must see (failures, pairs
// left as they were, old files not kept in a trash of their own); `outcome`, when given, receives
// the whole report for the window's own outcome message.
int CopyFiles(const QString& sources, const QString& targets, int flags, QWidget* owner,
              CopyReport* outcome = nullptr);

// Ends the running copy for a close that nobody watches (a signal, the session ending): the copy
// is cancelled as its Cancel button cancels it, questions still to come answer Cancel or No
// without asking, and no report is shown. Nothing happens when no copy runs.
void CancelCopyUnattended();

// The line that tells how many replaced files are kept in the trash.
QString TrashedFilesText(int trashed);
// The line that counts the targets that held their sources' bytes and took only their times.
QString TimeOnlyText(int pairs);

// Asked once per copy, before anything is replaced, when no trash can take the old content of
// some targets: true (Yes) replaces them without keeping it, false (No) leaves those pairs out.
// A message box (style 68) through MessageDialogs.
bool AskReplaceWithoutTrash(QWidget* owner, const QStringList& targets);
QString NoTrashQuestionText(const QStringList& targets);

} // namespace ShellTools
