/*
 * Mounts a network location by running gio as a child process behind a modal dialog. OK leads to
 * startMount, which checks the text, starts the process and a one-shot timer, and returns to the
 * event loop. Normal exit, failed start and timeout all end in finish, which either accepts the
 * dialog or shows the reason and lets the user try again. ShellTools::ConnectDrive is the entry
 * point, and a handler set beforehand replaces the dialog.
 */
#include "components/ConnectDriveDialog.h"

#include "AppInfo.h"
#include "components/MessageDialogs.h"
#include "components/ShellTools.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>
#include <QVBoxLayout>

namespace NetworkLocation {

bool isValid(const QString& location) {
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z][A-Za-z0-9+.\\-]*://\\S"));
    return pattern.match(location).hasMatch();
}

QStringList gioMountArguments(const QString& location) {
    return {QStringLiteral("mount"), location};
}

QString missingGioMessage() {
    return QStringLiteral(
        "gio コマンドが見つからないため、ネットワークの場所に接続できません。\n"
        "gio (Debian では libglib2.0-bin パッケージ) をインストールしてください。");
}

QString failureMessage(const QString& location, const QString& reason) {
    return QStringLiteral("ネットワークの場所に接続できませんでした。\n%1\n\n%2")
        .arg(location, reason);
}

// gio's own words win over both fallbacks. The crash test precedes the exit code, which means
// nothing after a crash; a silent exit with 2 gives the message naming code 2.
QString reasonFromProcess(int exitCode, bool crashed, const QByteArray& errorOutput) {
    const QString said = QString::fromLocal8Bit(errorOutput).trimmed();
    if (!said.isEmpty())
        return said;
    if (crashed)
        return QStringLiteral("gio mount が異常終了しました。");
    return QStringLiteral("gio mount が終了コード %1 で終了しました。").arg(exitCode);
}

} // namespace NetworkLocation

ConnectDriveDialog::ConnectDriveDialog(QWidget* owner, QString gioProgram)
    : QDialog(owner)
    , m_gio(std::move(gioProgram)) {
    setWindowTitle(QStringLiteral("ネットワークドライブ"));

    auto* prompt = new QLabel(QStringLiteral("接続するネットワークの場所(&L):"), this);
    txtLocation = new QLineEdit(this);
    txtLocation->setPlaceholderText(QStringLiteral("smb://server/share"));
    txtLocation->setMinimumWidth(320);
    // Lets the label's &L shortcut move the focus to the text box.
    prompt->setBuddy(txtLocation);
    lblMsg = new QLabel(this);
    lblMsg->setWordWrap(true);

    auto* buttons = new QDialogButtonBox(this);
    cmdOK = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    cmdCancel = buttons->addButton(QStringLiteral("キャンセル"), QDialogButtonBox::RejectRole);
    cmdOK->setDefault(true);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(prompt);
    layout->addWidget(txtLocation);
    layout->addWidget(lblMsg);
    layout->addWidget(buttons);

    // OK does not close the dialog by itself: it closes once the mount succeeded.
    connect(cmdOK, &QPushButton::clicked, this, &ConnectDriveDialog::startMount);
    connect(cmdCancel, &QPushButton::clicked, this, &ConnectDriveDialog::reject);

    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, [this] {
        if (!isMounting())
            return;
        // Set before the kill, because the finished handler reads it to tell a timeout from a
        // crash. That handler reports the failure, not the timer.
        m_timedOut = true;
        m_process->kill();
    });
}

ConnectDriveDialog::~ConnectDriveDialog() {
    if (isMounting()) {
        m_process->kill();
        m_process->waitForFinished(3000);
    }
}

bool ConnectDriveDialog::isMounting() const {
    // The process object outlives its run until the next attempt, so a non-null pointer alone does
    // not mean a mount is running.
    return m_process != nullptr && m_process->state() != QProcess::NotRunning;
}

void ConnectDriveDialog::startMount() {
    if (isMounting())
        return;
    const QString location = txtLocation->text().trimmed();
    if (!NetworkLocation::isValid(location)) {
        lblMsg->setText(
            QStringLiteral("ネットワークの場所を smb://server/share の形で入力してください。"));
        txtLocation->setFocus();
        return;
    }
    m_location = location;
    m_timedOut = false;

    // Frees the process of the previous attempt. It is not deleted in its own handlers, which
    // still read its output and error text.
    delete m_process;
    m_process = new QProcess(this);
    m_process->setProgram(m_gio);
    m_process->setArguments(NetworkLocation::gioMountArguments(location));
    connect(m_process, &QProcess::finished, this,
            [this](int exitCode, QProcess::ExitStatus status) {
                m_timer->stop();
                // Tested first, since a process killed by the timer also ends as crashed and would
                // get the wrong reason.
                if (m_timedOut) {
                    finish(false, QStringLiteral("%1 秒たっても応答がなかったため、中止しました。")
                                      .arg(TimeoutMilliseconds / 1000));
                    return;
                }
                const bool crashed = status != QProcess::NormalExit;
                if (!crashed && exitCode == 0) {
                    finish(true, QString());
                    return;
                }
                finish(false, NetworkLocation::reasonFromProcess(
                                  exitCode, crashed, m_process->readAllStandardError()));
            });
    connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        // A process that never started emits no finished signal, so this handler has to end the
        // attempt. Other errors, such as a crash, are left to the finished handler; handling them
        // here too would report the failure twice.
        if (error != QProcess::FailedToStart)
            return;
        m_timer->stop();
        finish(false,
               QStringLiteral("gio を起動できませんでした: %1").arg(m_process->errorString()));
    });

    // The busy state and the timer are set before the start, so that a failure reported during
    // start() can undo both. In the reverse order the controls could stay disabled.
    setBusy(true);
    lblMsg->setText(QStringLiteral("接続中..."));
    m_timer->start(TimeoutMilliseconds);
    m_process->start();
    // gio asks on its input for what it lacks; an empty input makes it give up instead of waiting.
    m_process->closeWriteChannel();
}

void ConnectDriveDialog::finish(bool mounted, const QString& reason) {
    // Unlocks the controls before listeners and the message box run, so a failed attempt leaves
    // the dialog ready for a corrected location.
    setBusy(false);
    emit mountFinished(mounted, reason);
    if (mounted) {
        lblMsg->clear();
        accept();
        return;
    }
    lblMsg->setText(reason);
    MessageDialogs::Show(this, NetworkLocation::failureMessage(m_location, reason),
                         MessageDialogs::StyleExclamation, QLatin1String(AppInfo::ExeName));
}

void ConnectDriveDialog::setBusy(bool busy) {
    // Cancel is left enabled on purpose of use: it is the way to end a running mount before the
    // timeout.
    txtLocation->setEnabled(!busy);
    cmdOK->setEnabled(!busy);
}

void ConnectDriveDialog::reject() {
    if (isMounting()) {
        // The attempt is abandoned; its outcome no longer reaches the user.
        m_process->disconnect(this);
        m_timer->stop();
        m_process->kill();
        m_process->waitForFinished(3000);
    }
    QDialog::reject();
}

// --- ShellTools ---

namespace {

// One handler for the whole process, created empty on first use, so it can be set at any point of
// start-up.
ShellTools::ConnectDriveHandler& connectDriveHandler() {
    static ShellTools::ConnectDriveHandler handler;
    return handler;
}

} // namespace

namespace ShellTools {

// True means the mount succeeded, as the dialog is accepted only then; with a handler set, its
// answer is returned and gio is not looked for.
bool ConnectDrive(QWidget* owner) {
    if (const ConnectDriveHandler& handler = connectDriveHandler())
        return handler(owner);
    const QString gio = QStandardPaths::findExecutable(QStringLiteral("gio"));
    if (gio.isEmpty()) {
        MessageDialogs::Show(owner, NetworkLocation::missingGioMessage(),
                             MessageDialogs::StyleExclamation, QLatin1String(AppInfo::ExeName));
        return false;
    }
    ConnectDriveDialog dialog(owner, gio);
    return dialog.exec() == QDialog::Accepted;
}

// An empty handler brings the gio dialog back, because ConnectDrive tests it before calling.
void SetConnectDriveHandler(ConnectDriveHandler handler) {
    connectDriveHandler() = std::move(handler);
}

} // namespace ShellTools
