#pragma once

#include <QString>
#include <QStringList>

// The type of a file by its name alone (no content is read): the MIME type and its comment.
// Looking a name up in the MIME database costs microseconds, much more for names it does not
// know, so results are kept per name ending and the lists pay once per kind of file, not per file.
// The table lives for the process and serves the GUI thread only. The types' icons are
// components/files/FileIcons.h.
namespace FileTypes {

struct FileType {
    QString mimeName;
    QString comment;
    QString iconName;        // the theme's name for the type's icon
    QString genericIconName; // the theme's name for its family's icon
    bool isDirectory = false;
};

// Ids stay valid for the life of the process and count up from 0.
int typeIdForName(const QString& fileName);
int directoryTypeId();
const FileType& type(int id);

// What the table keys a name by: its last extension, two when the one before is a short word
// (".tar.gz"), or the whole name when it has no extension ("Makefile", ".bashrc").
QString typeKey(const QString& fileName);

// Reads the MIME database's entries for the kinds of these names (shown names, as typeIdForName
// takes them) on the calling thread, any thread: the database keeps what it has read for all
// threads, so the table's first lookups of these kinds find them read. Its first lookup of all
// otherwise opens the database on the GUI thread, most of a millisecond.
void prepare(const QStringList& fileNames);

} // namespace FileTypes
