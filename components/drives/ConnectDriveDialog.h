#pragma once

#include <QDialog>
#include <QString>

class GioMount;
class QLabel;
class QLineEdit;
class QPushButton;

// The network-drive dialog: takes a location and, optionally, a user name, domain and password,
// and mounts the location with gio (GioMount) while the dialog stays responsive. OK starts the
// mount; the password is taken out of its box at once and given to gio only on its input. The
// dialog closes accepted once gio reports success. A failure is shown with its reason and leaves
// the dialog open with the location and user name kept, to be corrected or cancelled. Cancel ends a
// running mount.
class ConnectDriveDialog final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ConnectDriveDialog)

public:
    ConnectDriveDialog(QWidget* owner, QString gioProgram);
    ~ConnectDriveDialog() override;

    // Starts gio for the location in the text box; an invalid entry only shows the hint.
    void startMount();
    bool isMounting() const;

    QLineEdit* txtLocation = nullptr;
    QLineEdit* txtUser = nullptr;
    QLineEdit* txtDomain = nullptr;
    QLineEdit* txtPassword = nullptr;
    QLabel* lblMsg = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;

public slots:
    void reject() override;

protected:
    bool event(QEvent* event) override;

signals:
    // After every mount attempt; the reason is empty on success.
    void mountFinished(bool mounted, const QString& reason);

private:
    void finish(bool mounted, const QString& reason);
    void setBusy(bool busy);

    QString m_location;
    GioMount* m_mount = nullptr;
};
