#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;
class QLockFile;

// One running copy per user: a lock held for the life of the process, and a user-only local
// socket on which a second start sends the caption of the window it wants in front.
class SingleInstance final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SingleInstance)

public:
    explicit SingleInstance(const QString& name, QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when this process is the first copy; it then listens for later starts.
    bool tryBecomeFirst();

    // The lock and socket names, per user.
    static QString lockPath(const QString& name);
    static QString serverName(const QString& name);

signals:
    // A later start asked for the window with this caption.
    void activateRequested(const QString& caption);

private:
    QString m_name;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer* m_server = nullptr;
};
