#pragma once

#include "update/copy/CopyJournal.h"

#include <QByteArray>
#include <QList>
#include <QString>

// The undo of one copy run from its journal. Each target that still holds what the run wrote
// gets its old content back from the trash under its own name and time, while what the run
// wrote goes to the trash first (a hard link before the rename, so the target is never absent);
// the old entry's .trashinfo goes, as a file manager's restore does. A target changed since, or
// whose old content is no longer in the trash, is left as it is. Each target undone is marked in
// the journal, and the run once all are through, so an undo killed half-way is finished by the
// next and a finished one does nothing again.
namespace Undo {

struct Left {
    QByteArray target;
    QString reason;
};

struct Result {
    QList<QByteArray> restored;
    QList<Left> left;
};

QString ChangedText();    // "変更されているため戻しませんでした"
QString NotInTrashText(); // "ごみ箱にありません"

// With `dryRun`, only tells what it would do and changes nothing.
Result run(const JournalRun& run, bool dryRun = false);

// The question before an undo: the run's time and its number of files.
QString ConfirmText(const JournalRun& run);
// "元に戻しました", or "一部を元に戻せませんでした" with each target left and why.
QString OutcomeText(const Result& result);

} // namespace Undo
