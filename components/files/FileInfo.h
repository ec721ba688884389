#pragma once

#include "components/files/paths/FileTimes.h"

#include <QDateTime>
#include <QIcon>
#include <QString>

// What the result list shows of one file: its icons, the folder holding it, its type by name,
// its size and its last-modified time. One object serves one row. It is cheap: at most one stat
// call and a look-up in the shared type table, so the icons it hands out share their pixmaps;
// rows of one folder in a row share its path text.
class FileInfo final {
public:
    // Reads the file's details; the path may be of any length and hold any bytes (the lossless
    // text of FileNames). False when the file cannot be read (vanished, no access); the object
    // then describes nothing.
    bool SetFile(const QString& filePath);
    // The same from details already read (through links) for that path, or for the file `name` in
    // `folder` (the path FileNames::join makes of them).
    void SetFile(const QString& filePath, const FileDetails& details);
    void SetFile(const QString& folder, const QString& name, const FileDetails& details);

    QIcon LargeIcon() const; // 32 px
    QIcon SmallIcon() const; // 16 px
    // The folder holding the file ("/" for a file of the root), as FileNames::displayText shows it.
    const QString& PathText() const;
    QString TypeText() const;   // the MIME type's comment, matched by the shown file name only
    qint64 Size() const;        // bytes; 64-bit, so files of 2 GiB and more stay positive
    QDateTime Modified() const; // local time, whole seconds
    qint64 ModifiedSeconds() const { return m_modified; }
    // FileTypes' id of the type; -1 when the object describes nothing.
    int TypeId() const { return m_typeId; }

private:
    QString m_pathText;
    qint64 m_size = 0;
    qint64 m_modified = 0;
    bool m_valid = false;
    int m_typeId = -1;
};
