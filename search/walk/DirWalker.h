#pragma once

#include "components/files/paths/FileTimes.h"
#include "search/walk/NameScreen.h"
#include "search/walk/SkippedFolders.h"
#include "search/walk/WalkCrew.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// How work crosses threads, here and in every engine of Zelvo. A worker thread is given what it
// works on whole, and owns what it makes until it hands it over whole: a batch of entries, the
// report at its end, a question. The hand-over is a queued signal or call to an object of the
// owner's thread; from then on only the owner reads it. Where pieces come faster than the owner's
// thread takes its events, a worker adds them to the hand-over still on its way rather than send
// one more (the walk's batches). An answer goes back the same way, to a worker that runs an event
// loop of its own (FileCopier). Only a request to stop goes across without a hand-over: an atomic
// flag the worker looks at between its steps. So there is no timer that polls and no getter read
// from another thread. Each thread belongs to an object whose destructor ends it and joins it;
// only a worker stuck in a read that does not return (a share that does not answer) is let go
// after a short grace, holding what it still uses and telling no one, so that the program's end
// does not wait for it. The system itself ends the process only once that read returns: a FUSE
// daemon that has taken the request must answer it first.
//
// The folder walk behind FileFind, free of widgets: worker threads read folders with getdents64
// (d_type, lstat only where the file system gives no type) and hand what they met to the walker's
// thread in batches. Each worker reads the folders it found itself, keeping a few in its hand and
// putting the rest, and half of its hand while other workers wait for work, on a stack they share;
// on storage read by round trips they all go on the stack.
//
// Rules the walk keeps:
// - Every folder below the root is opened relative to its parent's open descriptor, by its name
//   alone, with O_NOFOLLOW; so no symbolic link is followed (but the root itself, which the user
//   picked), also not one swapped in for a folder during the walk, and path length and depth do
//   not matter. A symbolic link is reported as an entry of its own and never walked into; it
//   counts as a folder when it points at one, so a link to a file is a file entry.
// - A folder is walked only when what was opened is the folder its parent listed (device and
//   inode): the inode number of the listing where the file system gives true ones; at a mount
//   point (whose listing names the folder the mount covers) and on other file systems, the
//   parent's entry looked up just before the open. A folder swapped meanwhile, like one that
//   cannot be opened or read, is reported by its parent but not walked into. So is a folder that
//   is one of its own ancestors (a folder mounted inside itself). Only the folders that could
//   not be opened or read are noted as skipped (Batch::skipped).
// - Mounts of pseudo file systems (proc, sysfs, devtmpfs and the like) are reported but not
//   walked into, unless the root itself is inside one.
// - A folder stays open only while folders listed in it wait to be opened through it, and only
//   within a budget the process's descriptor limit leaves; past it the folder is let go and opened
//   anew from the root, a name at a time with O_NOFOLLOW, for the folders below it. When the
//   descriptors run out all the same, the soft limit is raised to the hard one, and past that the
//   walk waits for descriptors: a folder is never left out for want of them.
// - Slow storage is read at the pace of reads in flight, not of cores. On a file system read by
//   round trips (a network share, any FUSE one: answersByRoundTrip), as the root or as a mount
//   met below it, the walk takes the most workers it may have (mostWorkers) once it has opened
//   it. Elsewhere the workers start at one per core and double in number, up to the most, while
//   a quarter of them wait for the storage (a cold disk); workers that only wait for a core (a
//   warm tree on a busy machine) add none. None leaves before the walk ends.
// - Names are any bytes; they are reported in the lossless text form of FileNames.
// - The root itself is not reported. Order of entries is free.
namespace walk {

// What the walk found out about a raised entry beyond its name.
struct Facts {
    // A file's details as the worker read them (setFileDetails); nothing when they were not asked
    // for or could not be read.
    std::optional<FileDetails> details;
    // The screen's number of the entry's namesake key (NameScreen::find); -1 without a screen.
    int namesake = -1;
};

struct Entry {
    QString folder; // shared by the entries of one folder
    QString name;
    bool isDirectory = false;
    Facts facts;
};

// What one worker met in one folder, or a stretch of them.
struct Batch {
    std::vector<Entry> raised; // entries the screen admitted (all of them without a screen)
    qint64 passedFiles = 0;    // entries met but not raised
    qint64 passedFolders = 0;
    QString lastPassedPath; // the latest of those
    bool lastPassedIsDirectory = false;
    SkippedFolders skipped; // of its folders, those that could not be opened or read
    // While a copy of the batch lives, its raised entries count against what the workers may
    // have in flight: a consumer that holds batches it has not taken in yet slows the walk down.
    std::shared_ptr<const void> room;
};

class DirWalker final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DirWalker)

public:
    // root: a folder text without trailing "/" (except "/" itself). pattern: "*.*" or "*" for
    // every entry, else a wildcard pattern the reported names must fit (folders not fitting it are
    // still walked). screen: nullptr raises every entry. threads: that many workers; 0 sets them
    // by the storage (see above).
    DirWalker(const QString& root, const QString& pattern, std::shared_ptr<const NameScreen> screen,
              int threads, QObject* parent = nullptr);
    // Stops the walk. Its threads are joined when they leave within a short grace; a worker
    // still inside a read then (a share that does not answer) is let go, and what the workers
    // share stays with it until it leaves, telling no one.
    ~DirWalker() override;

    // Where a worker stands when it calls the hook of setBeforeOpen: the folder's parent has been
    // listed; and, where the listing cannot tell the folder (see above), the folder's entry has
    // been looked up, just before the open.
    enum class OpenStep { Listed, LookedUp };
    using OpenHook = std::function<void(OpenStep step, const QString& folder)>;
    // Called by the workers at these steps for every folder below the root; set before start.
    // Tests change the tree there while the walk waits.
    void setBeforeOpen(OpenHook hook);
    // Raised entries that are not folders carry their details, read (through links) by the worker
    // that met them, relative to the folder it holds open. Set before start.
    void setFileDetails(bool read);
    // The statfs type of a folder open at `fd`, by which the walk tells storage read by round
    // trips (of the root, and of the mounts met below it); fileSystemType by default. Set before
    // start. Tests tell the type there.
    using TypeOf = std::function<unsigned long(int fd)>;
    void setFileSystemType(TypeOf typeOf);
    // The most folders held open for the folders listed in them; by default a part of what the
    // descriptor limit leaves. Set before start.
    void setHeldFolders(int most);

    void start();
    // Workers quit before their next read of a folder or of a folder's next block of names, and
    // hand nothing more over; what they handed over before still comes. It does not wait: a
    // worker inside a read of a stalled disk finishes that read first, and ended follows once it
    // has.
    void stop();
    // Waits at most `ms` for every worker to have left; true when they all have.
    bool waitForWorkers(int ms);

    struct State; // what the workers share

signals:
    // What the workers met since the last hand-over, in hand-over order, on this object's thread.
    void handedOver(const QList<walk::Batch>& batches);
    // Every worker has left: after a walk to its end, every folder was read and every batch
    // handed over before this; after stop(), once the last read in flight has returned.
    // `workers`: how many the walk had started.
    void ended(int workers);

private:
    // On this object's thread: hands over what waits, and tells the end after it.
    void deliver();
    void end();

    std::shared_ptr<State> m_state; // and every thread of the walk while it runs
    int m_threads = 0;
    int m_heldFolders = -1; // -1: by the descriptor limit
    bool m_started = false;
};

} // namespace walk
