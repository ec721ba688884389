#pragma once

#include "update/copy/CopyJournal.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <atomic>
#include <functional>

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
    bool cancelled = false; // the rest of the run is still to be undone
};

QString ChangedText();    // "変更されているため戻しませんでした"
QString NotInTrashText(); // "ごみ箱にありません"

// How an undo is followed and stopped, both from its own thread.
struct Control {
    // Asked between two targets and during a copy back: the target in hand keeps what it holds.
    const std::atomic_bool* cancel = nullptr;
    // Told before each target's old content is put back: how many are back, of how many.
    std::function<void(int done, int total)> progress;
};

// With `dryRun`, only tells what it would do and changes nothing. A cancelled run leaves each
// target as it was or with its old content back whole, and is not marked undone.
Result run(const JournalRun& run, bool dryRun = false, const Control& control = {});

// The question before an undo: the run's time and its number of files.
QString ConfirmText(const JournalRun& run);
// "元に戻しました", or "一部を元に戻せませんでした" with each target left and why; after a
// cancel, that the rest is still to be undone.
QString OutcomeText(const Result& result);

} // namespace Undo
