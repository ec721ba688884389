#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

class QLabel;
class QLineEdit;
class QProcess;
class QPushButton;
class QTimer;

// Connecting a network location (smb://, sftp://, ...) by "gio mount": what is passed to gio and
// what the user is told, apart from the dialog.
namespace NetworkLocation {

// A location gio can mount: a scheme (a letter, then letters, digits, "+", "-" or "."), "://" and
// something after it. Also keeps a text that starts with "-" from ever reaching gio as an option.
bool isValid(const QString& location);

// The arguments of the gio process: the location stays one argument, whatever it holds.
QStringList gioMountArguments(const QString& location);

// What the user reads when no gio program is on the path.
QString missingGioMessage();

// What the user reads when the mount failed: the location and gio's own reason (its error
// output), or the exit code where it said nothing.
QString failureMessage(const QString& location, const QString& reason);
QString reasonFromProcess(int exitCode, bool crashed, const QByteArray& errorOutput);

} // namespace NetworkLocation

// The network-drive dialog: takes a location and mounts it with gio, which runs as a program of
// its own (never through a shell) while the dialog stays responsive. OK starts the mount; the
// dialog closes accepted once gio reports success. A failure is shown with its reason and leaves
// the dialog open with the location kept, to be corrected or cancelled. Cancel ends a running
// mount.
class ConnectDriveDialog final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ConnectDriveDialog)

public:
    // How long gio may take before the mount is given up.
    static constexpr int TimeoutMilliseconds = 60000;

    ConnectDriveDialog(QWidget* owner, QString gioProgram);
    ~ConnectDriveDialog() override;

    // Starts gio for the location in the text box; an invalid location only shows the hint.
    void startMount();
    bool isMounting() const;

    QLineEdit* txtLocation = nullptr;
    QLabel* lblMsg = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;

public slots:
    void reject() override;

signals:
    // After every mount attempt; the reason is empty on success.
    void mountFinished(bool mounted, const QString& reason);

private:
    void finish(bool mounted, const QString& reason);
    void setBusy(bool busy);

    QString m_gio;
    QString m_location;
    QProcess* m_process = nullptr;
    QTimer* m_timer = nullptr;
    bool m_timedOut = false;
};
