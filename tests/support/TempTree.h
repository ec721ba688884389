#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QTemporaryDir>

#include <optional>

// Removes everything in a folder, names of any bytes and read-only folders included, without
// crossing into another device (a test's mount still in place).
void removeTreeContents(const QString& folder);

// A temporary folder in which tests make real files with chosen modification times. It goes with
// everything in it, also names that are not UTF-8 and paths longer than PATH_MAX; what is mounted
// below it is not entered.
class TempTree final {
public:
    TempTree();
    ~TempTree();
    Q_DISABLE_COPY_MOVE(TempTree)

    QString root() const;
    // root + "/" + relative
    QString path(const QString& relative) const;

    // Makes the folder (and its parents); returns its full path.
    QString dir(const QString& relative) const;
    // Makes the file (and its folders) with that content and, when given, that modification time.
    QString file(const QString& relative, const QByteArray& content = {},
                 std::optional<QDateTime> modified = std::nullopt) const;

    // Makes `levels` folders of 200-byte names below `under`, each in the one before, through
    // descriptors (their path soon passes PATH_MAX); returns the path of the last.
    static QString deepFolders(const QString& under, int levels);

    static void setModified(const QString& path, const QDateTime& modified);
    // A fixed local time on 2024-05-01, to which tests add seconds.
    static QDateTime at(int hour, int minute, int second);

private:
    QTemporaryDir m_dir;
};
