#pragma once

#include "update/copy/CopyPair.h"

#include <QList>
#include <QString>
#include <QStringList>

class QWidget;
struct CopyReport;

namespace ShellTools {

// How a copy ended. A pair the user chose to keep as it was is no failure: with every pair
// copied or kept by choice the copy succeeded.
enum class CopyResult { Succeeded, Failed, Cancelled };

// Copies each pair's source to its target with FileCopier, showing its progress and asking
// before a target that is not older is replaced. The report page shows only what the user must
// see (failures, pairs left as they were, old files not kept in a trash of their own); `outcome`,
// when given, receives the whole report for the window's own outcome message.
CopyResult CopyFiles(const QList<CopyPair>& pairs, QWidget* owner, CopyReport* outcome = nullptr);

// The same over the shell's interface: the i-th source of one list to the i-th target of the
// other, each path ending with a NUL and one more NUL ending each list (ToNulLists); the shell's
// option bits in `flags` (none is taken). Answers 0 when the copy succeeded, 1 when it failed
// (lists of different lengths included), 2 when it was cancelled.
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
