#pragma once

#include "components/files/paths/Descriptor.h"

#include <QObject>
#include <QString>

#include <memory>

class QLockFile;
class QSocketNotifier;

// One running copy per user: a lock held for the life of the process, and a user-only Unix
// socket on which a second start sends the caption of the window it wants in front. Only
// processes of this user are heard.
class SingleInstance final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SingleInstance)

public:
    explicit SingleInstance(const QString& name, QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when this process is the first copy; it then listens for later starts. A lock left by
    // a copy that is no longer running does not count.
    bool tryBecomeFirst();
    bool isListening() const;

    // The lock and socket names, per user: in $XDG_RUNTIME_DIR when it is the user's own folder
    // closed to everyone else (no group or other permission bits), else in /tmp/zelvo-<uid>.
    static QString lockPath(const QString& name);
    static QString serverName(const QString& name);
    // Makes `path` a folder of this user's alone: creates it (0700), or takes the group's and
    // others' permissions off an existing folder of the user's. False for a link, something that
    // is not a folder, or a folder of somebody else's.
    static bool makePrivateFolder(const QString& path);

signals:
    // A later start asked for the window with this caption.
    void activateRequested(const QString& caption);

private:
    void listen();
    void acceptConnections();

    QString m_name;
    bool m_first = false;
    std::unique_ptr<QLockFile> m_lock;
    Fd m_listener;
    // The socket file this copy made, removed when it goes.
    QByteArray m_socketPath;
    QSocketNotifier* m_notifier = nullptr;
};
