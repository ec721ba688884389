#pragma once

// The copy engine's contact with the system: the bytes of a path, descriptors, error texts and
// the folders whose syncs report the write-back errors.
#include "components/files/paths/Descriptor.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <ctime>

// The one place where a path's text becomes the bytes handed to the system, and back.
QByteArray systemPath(const QString& path);
QString pathText(const QByteArray& path);

QString withError(const QString& what, int error);

QDateTime toDateTime(const struct timespec& time);
qint64 nanosecondsOf(const struct timespec& time);
bool sameTime(const struct timespec& a, const struct timespec& b);

QByteArray parentOf(const QByteArray& path);
QByteArray nameOf(const QByteArray& path);

bool writeAll(int fd, const char* data, qint64 length);

// Folders opened before anything is written: a sync through a descriptor reports the write-back
// errors since that descriptor was opened, so it must be older than the copy.
class Folders final {
public:
    Folders() = default;
    ~Folders();
    Folders(const Folders&) = delete;
    Folders& operator=(const Folders&) = delete;

    void add(const QByteArray& dir);
    QList<QByteArray> paths() const { return m_fds.keys(); }
    // Opened now when it could not be at the start (made since, or out of descriptors then).
    int fd(const QByteArray& dir);

private:
    QHash<QByteArray, int> m_fds;
};
