#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// One scan of a folder for its views: the files the file list shows, and on the read ahead at
// start also the subfolders the folder tree lists, so that a large target folder is read once, not
// once for each view.

// A subfolder as the folder tree lists it: its name, and whether it is a symbolic link.
struct Subfolder {
    QString name;
    bool link = false;
};

struct dirent;

// The entry as the folder tree lists it, when it is a folder or a symbolic link that leads to one;
// `dirFd` is the open folder it was read from. The tree's own reads and the read ahead share it.
std::optional<Subfolder> subfolderOf(int dirFd, const dirent* entry);
// Name order, as every view shows folders.
void sortSubfolders(std::vector<Subfolder>& subfolders);
// The folder's subfolders in name order; none when the folder cannot be opened.
std::optional<std::vector<Subfolder>> readSubfolders(const QString& folder);

// Size and time of a plain file are read when its row is first drawn; a link's come with the
// scan, which has to follow it to know whether it leads to a file.
struct FileRow {
    mutable qint64 size = 0;
    mutable qint64 modifiedSecs = 0;
    mutable int typeId = -1; // looked up when the row is first drawn
    mutable bool stated = false;
    mutable bool gone = false; // no longer a file when its row was first drawn
};

// A folder's files in name order, or why it could not be read.
struct FolderListing {
    QStringList names;
    std::vector<FileRow> rows;
    QString error;
    // Read ahead only, for the folder tree.
    std::optional<std::vector<Subfolder>> subfolders;
};

// The folder's files in name order, read at once; with its subfolders too when asked.
FolderListing readFolder(const QString& folder, bool withSubfolders = false);

// A reading of one folder on a thread of its own, made before the views need it; each view takes
// its part of it once, while the folder is as it was when the reading began.
namespace FolderReadAhead {

// Starts reading `folder` (an absolute, clean folder path), unless a reading is under way.
void start(const QString& folder);
// The files, when `folder` was read ahead and has not changed since; the reading is then done.
std::optional<FolderListing> takeListing(const QString& folder);
// The subfolders, likewise; the files stay for the list. Also those of a folder of
// startTreeFolders, as often as asked, while it has not changed and until finishTreeFolders.
std::optional<std::vector<Subfolder>> takeSubfolders(const QString& folder);

// Starts reading, on a thread of its own, the subfolders of each of `folders` (absolute, clean
// folder paths) and of every folder above them, but for the folder start() reads: the folder trees
// pass through them on their way to the folders they open at start, each tree reading them again.
void startTreeFolders(const QStringList& folders);
// Lets go of those readings, once the trees have opened their folders.
void finishTreeFolders();

} // namespace FolderReadAhead
