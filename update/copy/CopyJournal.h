#pragma once

#include "update/copy/SystemFiles.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

#include <sys/types.h>

struct stat;

// What a file was: the identity the journal checks a target against before it is undone.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    qint64 size = 0;
    qint64 modifiedNs = 0;

    static FileIdentity of(const struct stat& st);
    // Whether the file is this one. `timeStepNs` is how finely its file system keeps times
    // (TimeStepOf): one that keeps them in steps of more than a second stores a time rounded by
    // less than a step, and that time is taken as the same.
    bool matches(const struct stat& st, qint64 timeStepNs = 0) const;
    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// One change a copy made to a target.
struct JournalEntry {
    enum class Kind { Replaced, TimeSet } kind = Kind::Replaced;
    QByteArray target;
    QByteArray trashFolder; // Replaced: the trash holding the old content; empty when none took it
    QByteArray trashName;   // its name under files/ and info/
    FileIdentity written;   // the target as the copy left it
    FileIdentity old;       // the target before (TimeSet: only its time differs)
};

// The journal of one copy run, read back.
struct JournalRun {
    QByteArray path;
    QDateTime time;
    QList<JournalEntry> entries;
    QSet<int> undoneEntries;
    bool undone = false;
};

// The journal of the copies that replaced files, in $XDG_STATE_HOME/Zelvo/ (default
// ~/.local/state/Zelvo/): one file per run, of which the last ten are kept. A copy records the
// targets of a batch and syncs the journal once before the first of their renames, so a copy
// killed at any point leaves a journal that covers everything it really changed; an entry whose
// change never happened finds its target still old, which the undo takes as done. Where each old
// content went in the trash is added once it is there; an entry a kill left without it is found
// in the trash by the old content's identity. A time set alone is added as its file system kept
// it, which may be coarser than the source's. Paths are written in hexadecimal, so a name of any
// bytes fits on its line.
class CopyJournal final {
public:
    explicit CopyJournal(QByteArray folder = defaultFolder());
    CopyJournal(const CopyJournal&) = delete;
    CopyJournal& operator=(const CopyJournal&) = delete;

    static QByteArray defaultFolder();
    static constexpr int KeptRuns = 10;

    // Adds an entry (its trash fields aside) and answers its number in the run, or -1 when it
    // cannot be written; the run's file is made with the first. Durable after the next sync. A
    // line that cannot be written whole is taken back, so the lines after it keep their numbers.
    int record(const JournalEntry& entry);
    // Where the old content of entry `number` is kept in the trash.
    void recordKept(int number, const QByteArray& trashFolder, const QByteArray& trashName);
    // A time set alone on `target`, which is `now`, to `modified`; durable on return. The entry's
    // number, or -1 when it cannot be recorded.
    int recordTimeSet(const QByteArray& target, const struct stat& now,
                      const struct timespec& modified);
    // The time set of entry `number`, as `target`'s file system stores it once set (it may keep
    // times more coarsely than the source has them): while `target` is still the file `before`
    // was. Without it, the undo takes the entry's own time.
    void recordWritten(int number, const struct stat& before, const QByteArray& target);
    // What was recorded reaches the disk. False when it could not; after a failed sync nothing
    // more is recorded in this run, since what was written before may not have lasted either.
    bool sync();

    // Why the last record or sync failed: a change that cannot be recorded is not made.
    QString failureText() const;

    // The runs of a folder, oldest first.
    static QList<JournalRun> runs(const QByteArray& folder = defaultFolder());
    // The newest run not yet undone.
    static std::optional<JournalRun> lastToUndo(const QByteArray& folder = defaultFolder());
    // Whether there is one, mostly from the ends of the runs' files alone.
    static bool hasRunToUndo(const QByteArray& folder = defaultFolder());
    // Marks entries of a run undone, and with `wholeRun` the run; durable on return.
    static bool markUndone(const QByteArray& runPath, const QList<int>& entries, bool wholeRun);

private:
    bool open();
    bool append(const QByteArray& line);
    void dropOldRuns() const;

    QByteArray m_folder;
    Fd m_fd;
    qint64 m_size = 0; // of the lines written whole
    int m_entries = 0;
    int m_error = 0;
    bool m_failed = false; // nothing more can be recorded in this run
};
