#pragma once

#include <QIcon>
#include <QString>

// The type of a file by its name alone (no content is read): the MIME type's comment and icons.
// Looking a name up in the MIME database costs microseconds, much more for names it does not
// know, so results are kept per name ending and the lists pay once per kind of file, not per file.
// The table lives for the process and serves the GUI thread only.
namespace FileTypes {

struct FileType {
    QString mimeName;
    QString comment;
    QIcon icon;      // the theme's icon for the type, or the generic file icon
    QIcon largeIcon; // 32 px
    QIcon smallIcon; // 16 px
};

// Ids stay valid for the life of the process.
int typeIdForName(const QString& fileName);
int directoryTypeId();
const FileType& type(int id);

// What the table keys a name by: its last extension, two when the one before is a short word
// (".tar.gz"), or the whole name when it has no extension ("Makefile", ".bashrc").
QString typeKey(const QString& fileName);

} // namespace FileTypes
