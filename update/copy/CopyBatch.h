#pragma once

#include "update/copy/CopyJournal.h"
#include "update/copy/SystemFiles.h"
#include "update/copy/Trash.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>

#include <vector>

#include <sys/types.h>

// What a target was when its pair was checked; it is replaced only while it still is.
struct TargetState {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    qint64 size = 0;
    struct timespec modified {};
    struct timespec changed {};

    static TargetState of(const struct stat& st);
    // The same file with the same content, by all but the change time, which a rename or a link
    // of the file moves on.
    bool holdsAsJudged(const struct stat& st) const;
    friend bool operator==(const TargetState& a, const TargetState& b);
};

// A written temporary waiting for the sync and its rename.
struct PendingCopy {
    int index = 0;
    Fd hold; // keeps the temporary from the cleanup of other copies until it is renamed
    TargetState checked;
    Trash::Place trash; // where an existing target's old content goes; none: it is not kept
    QByteArray temporary;
    QByteArray target;
    QByteArray dir;
    dev_t device = 0;
    struct timespec modified {};
    qint64 timeStepNs = 0; // of the target's file system
    qint64 bytes = 0;
    int keptIn = -1; // the trash that took the old content
    int journalEntry = -1;
};

// The finished temporaries of a copy, put in place together: one file-system sync makes all of
// them durable before any rename, and the batch is kept small enough that a long list does not
// hold a second copy of every file on disk at once.
class CopyBatch final {
public:
    CopyBatch() = default;
    CopyBatch(const CopyBatch&) = delete;
    CopyBatch& operator=(const CopyBatch&) = delete;

    // What became of a replaced target's old content.
    enum class Kept { Nothing, InTrash, CopiedToTrash, NotKept };

    // How one pending copy ended: copied when `failure` is empty.
    struct Outcome {
        int index = 0;
        QString failure;
        Kept kept = Kept::Nothing;
    };

    // Where each replace is recorded before it happens; none: not recorded.
    void setJournal(CopyJournal* journal) { m_journal = journal; }

    void add(PendingCopy copy);
    bool isEmpty() const { return m_pending.empty(); }
    bool holds(const QByteArray& target) const { return m_targets.contains(target); }
    bool isFull() const;

    // Syncs, renames and checks every pending copy, and empties the batch. An existing target's
    // old content goes to its trash first; `hook` is told the points of that.
    QList<Outcome> commit(Folders& folders, Trash& trash, const Trash::Hook& hook);

private:
    QList<int> recordAll(QList<Outcome>& outcomes);
    static void drop(PendingCopy& p, const QString& failure, QList<Outcome>& outcomes);
    QList<int> syncAll(const QList<int>& recorded, Folders& folders, QList<Outcome>& outcomes);
    QList<int> renameAll(const QList<int>& synced, Trash& trash, const Trash::Hook& hook,
                         QList<Outcome>& outcomes);
    bool replace(PendingCopy& p, Trash& trash, const Trash::Hook& hook, QList<Outcome>& outcomes);
    bool placeNew(PendingCopy& p, const Trash::Hook& hook, QList<Outcome>& outcomes);
    bool exchange(PendingCopy& p, const struct stat& old, Trash& trash, Trash::Entry& entry,
                  const Trash::Hook& hook, QList<Outcome>& outcomes);
    void swapBack(PendingCopy& p, const struct stat& made, Trash& trash, Trash::Entry& entry);
    bool renameOver(PendingCopy& p, Trash& trash, Trash::Entry& entry, const Trash::Hook& hook,
                    QList<Outcome>& outcomes);
    void verifyAll(Folders& folders, const Trash& trash, const QList<int>& renamed,
                   QList<Outcome>& outcomes);

    CopyJournal* m_journal = nullptr;
    std::vector<PendingCopy> m_pending;
    QSet<QByteArray> m_targets;
    qint64 m_bytes = 0;
};
