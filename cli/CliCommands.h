#pragma once

#include "cli/CliArgs.h"

#include <QList>

// The commands of zelvo-cli. Each prints its rows on standard output, its errors in one line
// each on standard error, and returns the exit status: 0 when nothing failed, 1 when a pair
// failed, 2 for a folder that cannot be read.
namespace cli {

int runList(const Args& args);
int runCopy(const Args& args);
int runScript(const Args& args);
int runUndo(const Args& args);

struct ListedPair;
// The pairs of the two folders of `args`, with progress; false, the error printed, when a folder
// cannot be read.
bool listPairs(const Args& args, QList<ListedPair>& pairs);

// One line on standard error, after the program's name.
void printError(const QString& text);
// A line of progress on standard error, only when it is a terminal; it is overwritten by the
// next and cleared by an empty text.
void printProgress(const QString& text);

} // namespace cli
