#pragma once

#include <QDateTime>
#include <QIcon>
#include <QString>

// What the result list shows of one file: its icons, the folder holding it, its type by name,
// its size and its last-modified time. One object serves one row. It is cheap: one stat call and
// a look-up in the shared type table, so the icons it hands out share their pixmaps.
class FileInfo final {
public:
    // Reads the file's details; the path may be of any length and hold any bytes (the lossless
    // text of FileNames). False when the file cannot be read (vanished, no access); the object
    // then describes nothing.
    bool SetFile(const QString& filePath);

    QIcon LargeIcon() const; // 32 px
    QIcon SmallIcon() const; // 16 px
    // The folder holding the file ("/" for a file of the root), as FileNames::displayText shows it.
    QString PathText() const;
    QString TypeText() const;   // the MIME type's comment, matched by the shown file name only
    qint64 Size() const;        // bytes; 64-bit, so files of 2 GiB and more stay positive
    QDateTime Modified() const; // local time, whole seconds

private:
    QString m_path;
    QString m_folder;
    qint64 m_size = 0;
    QDateTime m_modified;
    int m_typeId = -1;
};
