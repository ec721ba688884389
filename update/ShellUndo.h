#pragma once

#include "update/copy/Undo.h"

class QWidget;

namespace ShellTools {

// Undoes a copy run on a thread of its own (UndoRunner) while the window goes on answering. A
// short undo ends before anything shows; a longer one shows a modal dialog with the targets put
// back so far and Cancel (Esc and the close box too), which stops it between two targets, each
// keeping what it holds or its old content back whole. Answers the undo's result.
Undo::Result UndoCopy(const JournalRun& run, QWidget* owner);

// Ends the running undo for a close that nobody watches, as its Cancel does. Nothing happens
// when no undo runs.
void CancelUndoUnattended();

} // namespace ShellTools
