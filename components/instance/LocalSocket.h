#pragma once

#include "components/files/paths/Descriptor.h"

#include <QByteArray>
#include <QDeadlineTimer>

// The plain Unix stream socket both sides of the single instance speak over, with nothing of Qt
// Network: that library brings its proxy and Kerberos chain into every start.
namespace LocalSocket {

// A socket bound to `path` and listening, readable and writable by this user only. A file of
// that name is replaced: the caller holds the lock that makes the name its own. On failure the
// descriptor is invalid and errno says why.
Fd listenAt(const QByteArray& path);

// A connection to the socket at `path`, tried until one is made or the deadline passes. Invalid
// when none was.
Fd connectTo(const QByteArray& path, const QDeadlineTimer& deadline);

// The user id of the process at the other end of a connected socket, or -1.
qint64 peerUser(int fd);

// Sends all of `bytes`, waiting for room until the deadline. False when not all went.
bool sendAll(int fd, const QByteArray& bytes, const QDeadlineTimer& deadline);

// Reads until a line break, the end of the stream or the deadline; whatever came.
QByteArray readLine(int fd, const QDeadlineTimer& deadline);

} // namespace LocalSocket
