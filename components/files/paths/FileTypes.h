#pragma once

#include <QString>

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

} // namespace FileTypes
