#pragma once

#include "update/copy/SystemFiles.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <vector>

#include <sys/types.h>

// The desktop's trash, as the file managers of this system keep it: a folder with `files/` and
// `info/`, one `.trashinfo` per kept file naming where it was and when it was put there. The home
// trash ($XDG_DATA_HOME/Trash) serves the home's file system; another file system has its own
// ($topdir/.Trash/$uid where the administrator made a sticky .Trash, else $topdir/.Trash-$uid).
//
// A replaced target's old content is kept by a hard link into the trash of its own file system,
// or a full copy where it has none. Each entry in the making carries a hidden marker in info/ (a
// second link of its .trashinfo, held while its copy runs); a copy killed half-way leaves the
// marker, and cleanUp then takes back what the kill left.
class Trash final {
public:
    // Where the old content of a target goes.
    struct Place {
        int dir = -1;                 // none when negative
        bool otherFileSystem = false; // the content has to be copied there in full
    };

    // One entry being made; it stays in the trash once finished, and is taken back by undo.
    struct Entry {
        int dir = -1;
        bool copy = false;    // its content is copied in full
        bool changed = false; // the content changed while it was copied
        int attempt = 0;      // of the names tried (see entryName)
        QByteArray original;
        QByteArray name;
        Fd marker;
        QByteArray markerPath;
    };

    // Points of a replace, for a test that acts or kills the copy there: the entry has its
    // .trashinfo; the target was found as judged for the last time; the new file is in place and
    // the old content under the temporary's name; a full copy of the old content is under way;
    // the old content is in the entry.
    enum class Point { InfoWritten, Checked, Swapped, ContentCopying, ContentKept };
    using Hook = std::function<void(Point)>;

    Trash();
    Trash(const Trash&) = delete;
    Trash& operator=(const Trash&) = delete;

    // The trash for a target on `device` in the folder `dir`: made where it is missing. Known
    // trashes are asked once per file system.
    Place placeFor(const QByteArray& dir, dev_t device);
    // The folder of a trash found, whose files/ and info/ the batch makes durable.
    QByteArray path(int dir) const { return m_dirs[size_t(dir)].path; }

    // Takes back the half-made entries of copies killed earlier, in every trash found.
    void cleanUp();

    // Makes an entry for the old content of `target` in the trash of `place`, under a name of its
    // own, and fills it with the content now at `content` (the target itself, or the name the old
    // content was moved to). False, with the reason, when it could not be made or filled; nothing
    // is left behind then.
    bool reserve(const Place& place, const QByteArray& target, Entry& entry, QString& error,
                 const Hook& hook = {});
    bool fill(Entry& entry, const QByteArray& content, QString& error, const Hook& hook = {});
    // The target was replaced: the entry stays.
    void finish(Entry& entry);
    // The target was not replaced after all: the entry goes.
    void undo(Entry& entry);

    // The .trashinfo text for `path` (absolute, or relative to the trash's top folder).
    static QByteArray infoText(const QByteArray& path, const QDateTime& deleted);
    // The names tried in turn for the entries of a file: its name cut to fit, then with a number.
    static QByteArray entryName(const QByteArray& fileName, int attempt);

private:
    struct Dir {
        QByteArray path;
        QByteArray top; // relative Paths start here; empty for the home trash
        bool home = false;
    };

    int homeTrash();
    int topTrash(const QByteArray& dir, dev_t device);
    int addDir(const QByteArray& path, const QByteArray& top, bool home);
    QByteArray absolutePath(const QByteArray& path);
    bool writeInfo(const Dir& dir, Entry& entry);
    bool keepContent(const Dir& dir, const QByteArray& content, bool copy, Entry& entry,
                     const Hook& hook);
    void dropInfo(const Dir& dir, Entry& entry);
    void cleanUpDir(const Dir& dir);
    bool takeBack(const Dir& dir, const QByteArray& name, int markerFd);

    std::vector<Dir> m_dirs;
    QHash<dev_t, Place> m_places;
    QHash<QByteArray, QByteArray> m_canonical; // folder -> its canonical path ("" for the root)
    int m_home = -2;                           // not looked for yet
    dev_t m_homeDevice = 0;
    uid_t m_uid = 0;
};
