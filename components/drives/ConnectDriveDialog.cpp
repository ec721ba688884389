/*
 * Asks for a network location with optional credentials and mounts it through GioMount, staying
 * open until the mount succeeds or the user cancels. startMount checks the input, locks the
 * entries and hands the credentials over as prompts; the finished signal then leads to finish,
 * which unlocks the entries and either accepts the dialog or shows the reason. Cancelling and
 * destruction both stop the mount.
 */
#include "components/drives/ConnectDriveDialog.h"

#include "AppInfo.h"
#include "components/application/MessageDialogs.h"
#include "components/drives/mounts/GioMount.h"
#include "components/drives/mounts/GioMountPrompts.h"
#include "components/drives/mounts/NetworkLocation.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>
#include <utility>

ConnectDriveDialog::ConnectDriveDialog(QWidget* owner, QString gioProgram)
    : QDialog(owner)
    , m_mount(new GioMount(std::move(gioProgram), this)) {
    setWindowTitle(QStringLiteral("ネットワークドライブ"));

    auto* prompt = new QLabel(QStringLiteral("接続するネットワークの場所(&L):"), this);
    txtLocation = new QLineEdit(this);
    txtLocation->setPlaceholderText(QStringLiteral("smb://server/share"));
    txtLocation->setMinimumWidth(320);
    prompt->setBuddy(txtLocation);

    const QString optional = QStringLiteral("省略可");
    txtUser = new QLineEdit(this);
    txtUser->setPlaceholderText(optional);
    txtDomain = new QLineEdit(this);
    txtDomain->setPlaceholderText(QStringLiteral("省略可 (SMB)"));
    txtPassword = new QLineEdit(this);
    txtPassword->setPlaceholderText(optional);
    txtPassword->setEchoMode(QLineEdit::Password);
    auto* credentials = new QFormLayout;
    credentials->addRow(QStringLiteral("ユーザー名(&U):"), txtUser);
    credentials->addRow(QStringLiteral("ドメイン(&D):"), txtDomain);
    credentials->addRow(QStringLiteral("パスワード(&P):"), txtPassword);

    lblMsg = new QLabel(this);
    lblMsg->setWordWrap(true);
    // gio's reason is shown as it came, never read as markup.
    lblMsg->setTextFormat(Qt::PlainText);

    auto* buttons = new QDialogButtonBox(this);
    cmdOK = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    cmdCancel = buttons->addButton(QStringLiteral("キャンセル"), QDialogButtonBox::RejectRole);
    // Enter in a text box presses the default button and so starts the mount.
    cmdOK->setDefault(true);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(prompt);
    layout->addWidget(txtLocation);
    layout->addLayout(credentials);
    layout->addWidget(lblMsg);
    layout->addWidget(buttons);

    // OK does not close the dialog by itself: it closes once the mount succeeded.
    connect(cmdOK, &QPushButton::clicked, this, &ConnectDriveDialog::startMount);
    connect(cmdCancel, &QPushButton::clicked, this, &ConnectDriveDialog::reject);

    connect(m_mount, &GioMount::finished, this, &ConnectDriveDialog::finish);
}

ConnectDriveDialog::~ConnectDriveDialog() {
    // m_mount is a child object, deleted only in QObject's destructor, so it is still valid here.
    m_mount->stop();
}

bool ConnectDriveDialog::isMounting() const {
    return m_mount->isRunning();
}

void ConnectDriveDialog::startMount() {
    // One attempt at a time: m_location and the locked entries belong to the running one.
    if (isMounting())
        return;
    const QString location = txtLocation->text().trimmed();
    // Checked before the password is taken, so a mistyped location leaves the password box filled.
    if (!NetworkLocation::isValid(location)) {
        lblMsg->setText(NetworkLocation::invalidLocationMessage());
        txtLocation->setFocus();
        return;
    }

    // The password leaves its box now: the box's own characters are overwritten (they are shared
    // with `typed`) and only the prompts keep a copy, until the attempt ends.
    QString typed = txtPassword->text();
    QByteArray password = typed.toUtf8();
    NetworkLocation::wipe(typed);
    txtPassword->setText(QString());
    auto prompts = std::make_unique<GioMountPrompts>(txtUser->text().trimmed(),
                                                     txtDomain->text().trimmed(), password);
    // The password box is already empty here, so another try needs the password typed again.
    if (!prompts->answersFit()) {
        lblMsg->setText(NetworkLocation::answersTooLongMessage());
        return;
    }
    // Kept for finish, which names this trimmed location in its failure message.
    m_location = location;
    // Locked before start, so that unlocking in finish comes last even if the attempt were to end
    // within start.
    setBusy(true);
    lblMsg->setText(QStringLiteral("接続中..."));
    m_mount->start(location, std::move(prompts));
}

void ConnectDriveDialog::finish(bool mounted, const QString& reason) {
    setBusy(false);
    // Sent before accept and before the message box, so directly connected listeners hear the
    // result while the dialog is open and need not wait for the user to close the box.
    emit mountFinished(mounted, reason);
    if (mounted) {
        lblMsg->clear();
        accept();
        return;
    }
    // The label keeps the reason after the message box is closed, and the dialog stays open for
    // another try.
    lblMsg->setText(reason);
    MessageDialogs::Show(this, NetworkLocation::failureMessage(m_location, reason),
                         MessageDialogs::StyleExclamation, QLatin1String(AppInfo::ExeName));
}

void ConnectDriveDialog::setBusy(bool busy) {
    // cmdCancel is left out of the list, so a running mount can still be called off.
    for (QWidget* entry : {static_cast<QWidget*>(txtLocation), static_cast<QWidget*>(txtUser),
                           static_cast<QWidget*>(txtDomain), static_cast<QWidget*>(txtPassword),
                           static_cast<QWidget*>(cmdOK)})
        entry->setEnabled(!busy);
}

void ConnectDriveDialog::reject() {
    // Esc and the close box end up here as the cancel button does, so each of them stops the mount
    // before the dialog closes.
    m_mount->stop();
    QDialog::reject();
}

bool ConnectDriveDialog::event(QEvent* event) {
    const bool handled = QDialog::event(event);
    // A window's minimum height leaves out the lines a wrapped message takes at the width it has,
    // so a long message would squeeze the boxes above it; the dialog grows instead.
    if (event->type() == QEvent::LayoutRequest && layout() != nullptr &&
        layout()->hasHeightForWidth()) {
        const int needed = layout()->totalHeightForWidth(width());
        // The height only grows: where 260 is needed, a dialog 220 high becomes 260, and one 300
        // high stays as the user left it.
        if (needed > height())
            resize(width(), needed);
    }
    return handled;
}
