#pragma once

#include <QObject>
#include <QString>

#include <memory>

class GioMountPrompts;
class QProcess;
class QTimer;

// One mount of a network location by "gio mount", which runs as a program of its own (never
// through a shell) while the caller's event loop goes on. gio's questions are answered on its
// input from the prompts the mount was given, and the outcome is reported once, by finished(),
// with the reason the user reads where it failed. A mount that takes too long is given up.
class GioMount final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GioMount)

public:
    // How long gio may take before the mount is given up.
    static constexpr int TimeoutMilliseconds = 60000;

    explicit GioMount(QString gioProgram, QObject* parent = nullptr);
    ~GioMount() override;

    // Starts gio for a location NetworkLocation::isValid takes, with answers that fit; nothing
    // happens while a mount is running.
    void start(const QString& location, std::unique_ptr<GioMountPrompts> prompts);
    bool isRunning() const;
    // Ends a running mount; its outcome is not reported.
    void stop();

signals:
    // The reason is empty when the location was mounted.
    void finished(bool mounted, const QString& reason);

private:
    void answerPrompts();
    void processFinished(int exitCode, bool crashed);
    void finish(bool mounted, const QString& reason);

    QString m_gio;
    QProcess* m_process = nullptr;
    QTimer* m_timer = nullptr;
    bool m_timedOut = false;
    std::unique_ptr<GioMountPrompts> m_prompts;
};
