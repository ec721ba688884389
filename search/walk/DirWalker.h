#pragma once

#include "components/files/paths/FileTimes.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The folder walk behind FileFind, free of widgets and event loops: worker threads share a stack
// of folders still to read, read each with getdents64 (d_type, lstat only where the file system
// gives no type), and hand what they met to the owner in batches that it takes from its own thread.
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
//   is one of its own ancestors (a folder mounted inside itself).
// - Mounts of pseudo file systems (proc, sysfs, devtmpfs and the like) are reported but not
//   walked into, unless the root itself is inside one.
// - A folder stays open only while folders listed in it wait to be opened through it, and only
//   within a budget the process's descriptor limit leaves; past it the folder is let go and opened
//   anew from the root, a name at a time with O_NOFOLLOW, for the folders below it. When the
//   descriptors run out all the same, the soft limit is raised to the hard one, and past that the
//   walk waits for descriptors: a folder is never left out for want of them.
// - The workers start at one per core and grow in number, up to 128, while most of them wait for
//   the storage (a cold disk, a network share): such a walk goes at the pace of reads in flight.
// - Names are any bytes; they are reported in the lossless text form of FileNames.
// - The root itself is not reported. Order of entries is free.
namespace walk {

// The cores this process may use: the default number of workers.
int coreCount();

// The target names whose namesakes (FileNames::namesakeKey) are raised one by one, each key
// numbered in the order the names first give it, as TargetIndex numbers them. Read by every worker
// at once; never changed after construction.
class NameScreen final {
public:
    explicit NameScreen(const QStringList& names);

    // The number of the entry's namesake key; -1 when it is none of the screen's. `name` is the
    // entry name as text, read only when the bytes are not plain ASCII.
    int find(std::string_view bytes, const QString& name) const;

private:
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::unordered_map<std::string, int, Hash, std::equal_to<>> m_keys; // bytes of namesake keys
};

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
};

class DirWalker final {
public:
    // root: a folder text without trailing "/" (except "/" itself). pattern: "*.*" or "*" for
    // every entry, else a wildcard pattern the reported names must fit (folders not fitting it are
    // still walked). screen: nullptr raises every entry. threads: that many workers; 0 starts with
    // coreCount() and adds workers while they wait for slow storage.
    DirWalker(const QString& root, const QString& pattern, std::shared_ptr<const NameScreen> screen,
              int threads);
    // Asks the workers to stop and leaves them to finish on their own (see stop()).
    ~DirWalker();
    DirWalker(const DirWalker&) = delete;
    DirWalker& operator=(const DirWalker&) = delete;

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
    // The most folders held open for the folders listed in them; by default a part of what the
    // descriptor limit leaves. Set before start.
    void setHeldFolders(int most);

    void start();
    // Workers quit before their next read of a folder or of a folder's next block of names. It
    // does not wait: a worker inside a read of a stalled disk finishes that read in the
    // background and touches nothing but the walk's own shared state.
    void stop();
    // Waits at most `ms` for every worker to have left; true when they all have.
    bool waitForWorkers(int ms);

    // Moves the batches handed over so far to `out` (in hand-over order).
    void take(std::deque<Batch>& out);
    // True when every folder is read and every batch was taken.
    bool finished() const;

    // The workers started so far.
    int workerCount() const;

    struct State; // shared with the workers, alive while any of them runs

private:
    std::shared_ptr<State> m_state;
    int m_threads = 0;
    int m_heldFolders = -1; // -1: by the descriptor limit
    bool m_started = false;
};

} // namespace walk
