/*
 * Mounts a network location by running "gio mount" as a child process and answering its questions
 * from the dialog's boxes. startMount checks the entries, hands them to a GioMountPrompts that
 * serves one attempt, and starts the process. While gio runs, its standard output goes through
 * answerPrompts to take(), whose step says what to write back and whether to close gio's input.
 * Each attempt that is not abandoned ends in finish, which closes the dialog on success and shows
 * the reason otherwise; cancelling goes through stopProcess instead. ConnectDrive opens the dialog
 * unless a handler has been set to take its place.
 */
#include "components/helpers/ConnectDriveDialog.h"

#include "AppInfo.h"
#include "components/base/GioOutput.h"
#include "components/helpers/MessageDialogs.h"
#include "components/helpers/ShellTools.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>
#include <QVBoxLayout>

#include <cstring>
#include <utility>

namespace NetworkLocation {

bool isValid(const QString& location) {
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z][A-Za-z0-9+.\\-]*://\\S"));
    return pattern.match(location).hasMatch();
}

QStringList gioMountArguments(const QString& location) {
    return {QStringLiteral("mount"), location};
}

// Each answer is sent as one line, so a line break inside it would spill over into the answer to
// gio's next question.
bool answerFits(const QByteArray& answer) {
    return answer.size() <= MaxAnswerBytes && !answer.contains('\n') && !answer.contains('\0');
}

// Overwrites the buffer in place. Going through constData() avoids the detach that data() would
// make on a shared buffer, which would wipe a fresh copy and leave the original; it also means
// that everything sharing the buffer sees zeros. Data that the array does not own, such as a
// literal, is not written to. explicit_bzero is used because a plain memset before the release
// could be optimized away.
void wipe(QByteArray& bytes) {
    if (!bytes.isEmpty() && bytes.data_ptr().isMutable())
        explicit_bzero(const_cast<char*>(bytes.constData()), size_t(bytes.size()));
    bytes = QByteArray();
}

void wipe(QString& text) {
    if (!text.isEmpty() && text.data_ptr().isMutable())
        explicit_bzero(const_cast<QChar*>(text.constData()), size_t(text.size()) * sizeof(QChar));
    text = QString();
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

// The most telling cause wins: a question that stopped the attempt, then a sentence known for
// gio's message, then a pointer to the details, and only for a silent gio the crash or the exit
// code.
QString reasonFromProcess(int exitCode, bool crashed, const QByteArray& errorOutput,
                          const QString& stoppedAtQuestion) {
    if (!stoppedAtQuestion.isEmpty())
        return stoppedAtQuestion;
    const QString said = GioOutput::withoutWarnings(QString::fromLocal8Bit(errorOutput));
    const QString sentence = GioOutput::sentenceFor(said);
    if (!sentence.isEmpty())
        return sentence;
    if (!said.isEmpty())
        return QStringLiteral("gio が接続できませんでした。gio の報告は詳細にあります。");
    if (crashed)
        return QStringLiteral("gio mount が異常終了しました。");
    return QStringLiteral("gio mount が終了コード %1 で終了しました。").arg(exitCode);
}

// The question comes first, then gio's own words; empty when there is neither.
QString detailsFromProcess(const QByteArray& errorOutput, const QString& question) {
    QStringList parts;
    if (!question.isEmpty())
        parts << question;
    const QString said = GioOutput::withoutWarnings(QString::fromLocal8Bit(errorOutput));
    if (!said.isEmpty())
        parts << said;
    return parts.join(QLatin1Char('\n'));
}

QString refusedMessage() {
    return QStringLiteral("ユーザー名またはパスワードが受け付けられませんでした。");
}

QString credentialsNeededMessage() {
    return QStringLiteral("この場所にはユーザー名とパスワードが必要です。");
}

QString unansweredQuestionMessage() {
    return QStringLiteral("gio の問いにここでは答えられないため、中止しました。");
}

} // namespace NetworkLocation

// --- GioMountPrompts ---

namespace {

// gio's prompts hold little; more than this without a line break is not a question.
constexpr qsizetype KeptOutputBytes = 4096;

// The length of the question a text starts with ("Password: ", "User [guest]: ", the part in
// brackets being gio's default), or 0 where it starts with no whole question.
qsizetype promptLength(const QByteArray& text, qsizetype* wordLength) {
    // "Password: " gives 10 with a word of 8 letters, and "User [guest]: " gives 14 with a word of
    // 4. A message such as "Error: no host" also matches, with 7, so the caller has to look at
    // what follows the match.
    const auto isLetter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    qsizetype length = 0;
    while (length < text.size() && isLetter(text[length]))
        ++length;
    *wordLength = length;
    if (length == 0)
        return 0;
    if (text.mid(length, 2) == ": ")
        return length + 2;
    if (text.mid(length, 2) != " [")
        return 0;
    const qsizetype close = text.indexOf("]: ", length + 2);
    return close < 0 ? 0 : close + 3;
}

// Drops the oldest bytes, so the text nearest to the next question survives.
void keepTail(QByteArray& bytes) {
    if (bytes.size() > KeptOutputBytes)
        bytes.remove(0, bytes.size() - KeptOutputBytes);
}

} // namespace

GioMountPrompts::GioMountPrompts(const QString& user, const QString& domain, QByteArray& password)
    : m_user(user.toUtf8())
    , m_domain(domain.toUtf8())
    , m_password(std::exchange(password, QByteArray())) {
    // With nothing to answer, the input counts as closed from the start; startMount closes the
    // real channel to match right after starting gio.
    m_anonymous = m_user.isEmpty() && m_domain.isEmpty() && m_password.isEmpty();
    m_closed = m_anonymous;
}

bool GioMountPrompts::answersFit() const {
    return NetworkLocation::answerFits(m_user) && NetworkLocation::answerFits(m_domain) &&
           NetworkLocation::answerFits(m_password);
}

// Output arrives in pieces of any size, so an unfinished line stays in m_pending until the next
// call. One call can meet several questions; their answers and the wish to close the input are
// gathered in a single step.
GioMountPrompts::Step GioMountPrompts::take(const QByteArray& output) {
    Step step;
    m_pending.append(output);
    // m_pending always starts where a line or a question starts.
    for (;;) {
        const qsizetype lineEnd = m_pending.indexOf('\n');
        const QByteArray line = lineEnd < 0 ? m_pending : m_pending.left(lineEnd);
        qsizetype wordLength = 0;
        const qsizetype length = promptLength(line, &wordLength);
        // gio waits only when the question is the very last text received: "Password: " at the end
        // of the buffer is waiting, while "Error: no host" has text after the match and is not.
        const bool waiting = length > 0 && lineEnd < 0 && length == m_pending.size();
        // More text after a question means gio went on without an answer from here: it had
        // found its input closed. Before that, such text is only a line of its message.
        const bool passed = length > 0 && !waiting && m_closed;
        if (waiting || passed) {
            ask(m_pending.left(wordLength), m_pending.left(length), step);
            m_pending.remove(0, length);
            if (waiting)
                break;
            // What follows a passed question may itself be a question, as in "User: Password: ",
            // so the rest is examined again.
            continue;
        }
        if (lineEnd < 0) {
            // A line this long without a break is given up as a possible question and moved to the
            // kept lines, which bounds m_pending.
            if (m_pending.size() > KeptOutputBytes) {
                m_lines.append(m_pending);
                m_pending.clear();
            }
            break;
        }
        // Finished lines are kept as the context that explains an unknown question coming after
        // them.
        m_lines.append(m_pending.constData(), lineEnd + 1);
        m_pending.remove(0, lineEnd + 1);
        keepTail(m_lines);
    }
    keepTail(m_lines);
    return step;
}

void GioMountPrompts::ask(const QByteArray& word, const QByteArray& prompt, Step& step) {
    const int asked = word == "User"       ? User
                      : word == "Domain"   ? Domain
                      : word == "Password" ? Password
                                           : 0;
    // Closing is the default, since without an answer gio would wait for input until the timeout;
    // only the branch that supplies an answer can keep the input open.
    bool close = true;
    if (asked == 0) {
        // Only the first unknown question is kept, with the lines that led up to it; the password
        // is masked in case gio repeated it there.
        if (m_question.isEmpty()) {
            m_question = m_lines + prompt;
            redact(m_question);
        }
    } else if (m_anonymous) {
        m_credentialsNeeded = true;
    } else if ((m_answered & asked) != 0 || (m_closed && m_answered != 0)) {
        // gio asks again only after the answers were turned down; repeating them cannot help.
        m_refused = true;
    } else if (!m_closed) {
        const QByteArray& answer = asked == User ? m_user : asked == Domain ? m_domain : m_password;
        // Appended as bytes, so the reply (wiped after sending) never shares the kept answer;
        // room for all three at once, so no answer is left behind in a let-go buffer.
        if (step.reply.capacity() < 3 * (NetworkLocation::MaxAnswerBytes + 1))
            step.reply.reserve(3 * (NetworkLocation::MaxAnswerBytes + 1));
        step.reply.append(answer.constData(), answer.size());
        step.reply.append('\n');
        // For user "bob", no domain and password "pw", three questions in turn get "bob", an empty
        // line and "pw"; the third completes the set and closes the input.
        m_answered |= asked;
        // Whatever gio asks after all three could only repeat one of them.
        close = m_answered == (User | Domain | Password);
    }
    // The next question's context starts after this one.
    m_lines.clear();
    // Asks for the close once only: m_closed is set just below, and later questions find it set.
    step.closeInput = step.closeInput || (close && !m_closed);
    m_closed = m_closed || close;
}

// A refusal outranks the other reasons. Empty means that no question stopped the attempt, and
// reasonFromProcess then goes by gio's error output.
QString GioMountPrompts::reason() const {
    if (m_refused)
        return NetworkLocation::refusedMessage();
    if (m_credentialsNeeded)
        return NetworkLocation::credentialsNeededMessage();
    if (!m_question.isEmpty())
        return NetworkLocation::unansweredQuestionMessage();
    return {};
}

QString GioMountPrompts::question() const {
    return QString::fromUtf8(m_question).trimmed();
}

// The replacement is made in a copy, which gets its own buffer as soon as it changes, and then the
// old buffer is wiped. The contains() check matters for that: with nothing replaced the two would
// still share one buffer, and the wipe would clear the result as well.
void GioMountPrompts::redact(QByteArray& text) const {
    if (m_password.isEmpty() || !text.contains(m_password))
        return;
    QByteArray redacted = text;
    redacted.replace(m_password, QByteArrayLiteral("****"));
    NetworkLocation::wipe(text);
    text = std::move(redacted);
}

// The output buffers are wiped along with the answers because gio's text may repeat the password.
void GioMountPrompts::wipe() {
    NetworkLocation::wipe(m_user);
    NetworkLocation::wipe(m_domain);
    NetworkLocation::wipe(m_password);
    NetworkLocation::wipe(m_pending);
    NetworkLocation::wipe(m_lines);
    NetworkLocation::wipe(m_question);
}

// --- ConnectDriveDialog ---

ConnectDriveDialog::ConnectDriveDialog(QWidget* owner, QString gioProgram)
    : QDialog(owner)
    , m_gio(std::move(gioProgram)) {
    setWindowTitle(QStringLiteral("ネットワークドライブ"));

    auto* prompt = new QLabel(QStringLiteral("接続するネットワークの場所(&L):"), this);
    txtLocation = new QLineEdit(this);
    txtLocation->setPlaceholderText(QStringLiteral("smb://server/share"));
    txtLocation->setMinimumWidth(320);
    // The label's Alt+L shortcut moves the focus to the location box.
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

    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, [this] {
        if (!isMounting())
            return;
        // Set before the kill, so that the finished handler reports a timeout and not a crash.
        m_timedOut = true;
        m_process->kill();
    });
}

// The process is a child object, destroyed only after this class's own members are gone; stopping
// and disconnecting it here keeps its handlers from running on them.
ConnectDriveDialog::~ConnectDriveDialog() {
    stopProcess();
}

// A process that is still starting counts as mounting too.
bool ConnectDriveDialog::isMounting() const {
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

    // The password leaves its box now: the box's own characters are overwritten (they are shared
    // with `typed`) and only the prompts keep a copy, until the attempt ends.
    QString typed = txtPassword->text();
    QByteArray password = typed.toUtf8();
    NetworkLocation::wipe(typed);
    txtPassword->setText(QString());
    auto prompts = std::make_unique<GioMountPrompts>(txtUser->text().trimmed(),
                                                     txtDomain->text().trimmed(), password);
    // The attempt's members are replaced only after this check, so refused entries leave them as
    // they were. The password box is already empty, so the password has to be typed again for each
    // try.
    if (!prompts->answersFit()) {
        lblMsg->setText(
            QStringLiteral("ユーザー名・ドメイン・パスワードは 1 行 %1 バイトまでです。")
                .arg(NetworkLocation::MaxAnswerBytes));
        return;
    }
    m_prompts = std::move(prompts);
    m_location = location;
    m_timedOut = false;

    // The guard at the top ensures that an earlier attempt's process has ended. A new one for each
    // attempt keeps the handlers from being connected twice.
    delete m_process;
    m_process = new QProcess(this);
    m_process->setProgram(m_gio);
    m_process->setArguments(NetworkLocation::gioMountArguments(location));
    connect(m_process, &QProcess::readyReadStandardOutput, this,
            &ConnectDriveDialog::answerPrompts);
    connect(m_process, &QProcess::finished, this,
            [this](int exitCode, QProcess::ExitStatus status) {
                m_timer->stop();
                // Checked first because the kill also makes the exit look like a crash.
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
                // A question printed just before gio ended still tells why it stopped.
                QByteArray output = m_process->readAllStandardOutput();
                // The returned step is ignored, as gio can no longer be answered; the call only
                // brings reason() and question() up to date.
                m_prompts->take(output);
                NetworkLocation::wipe(output);
                QByteArray errorOutput = m_process->readAllStandardError();
                // Has to come before the reason and details are built from this text, and before
                // finish lets go of the prompts that know the password.
                m_prompts->redact(errorOutput);
                const QString reason = NetworkLocation::reasonFromProcess(
                    exitCode, crashed, errorOutput, m_prompts->reason());
                const QString details =
                    NetworkLocation::detailsFromProcess(errorOutput, m_prompts->question());
                NetworkLocation::wipe(errorOutput);
                finish(false, reason, details);
            });
    // QProcess does not emit finished() for a program that failed to start, so this handler ends
    // the attempt itself. A crash is followed by finished() and is dealt with there, which keeps
    // finish from running twice.
    connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        m_timer->stop();
        finish(false, QStringLiteral("gio を起動できませんでした。"), m_process->errorString());
    });

    setBusy(true);
    lblMsg->setText(QStringLiteral("接続中..."));
    m_timer->start(TimeoutMilliseconds);
    m_process->start();
    // Without answers gio gets an empty input, so it gives up on a question instead of waiting.
    if (m_prompts->anonymous())
        m_process->closeWriteChannel();
}

void ConnectDriveDialog::answerPrompts() {
    // The prompts are gone once the attempt has finished or been abandoned.
    if (!m_prompts)
        return;
    QByteArray output = m_process->readAllStandardOutput();
    const GioMountPrompts::Step step = m_prompts->take(output);
    NetworkLocation::wipe(output);
    // Written as bytes so the process buffers a copy of its own, not a share of the reply.
    if (!step.reply.isEmpty())
        m_process->write(step.reply.constData(), step.reply.size());
    // QProcess closes the channel only after the pending bytes are written, so an answer queued
    // just above still reaches gio.
    if (step.closeInput)
        m_process->closeWriteChannel();
}

// Releases the prompts and unlocks the boxes before it emits mountFinished, so a receiver finds
// the dialog idle. The signal goes out before the dialog closes or the message appears.
void ConnectDriveDialog::finish(bool mounted, const QString& reason, const QString& details) {
    m_prompts.reset();
    m_details = details;
    setBusy(false);
    emit mountFinished(mounted, reason);
    if (mounted) {
        lblMsg->clear();
        accept();
        return;
    }
    lblMsg->setText(reason);
    MessageDialogs::Show(this, NetworkLocation::failureMessage(m_location, reason),
                         MessageDialogs::StyleExclamation, QLatin1String(AppInfo::ExeName),
                         details);
}

// The cancel button is left out on purpose of use: it has to work during an attempt, since reject
// is how the user stops one.
void ConnectDriveDialog::setBusy(bool busy) {
    for (QWidget* entry : {static_cast<QWidget*>(txtLocation), static_cast<QWidget*>(txtUser),
                           static_cast<QWidget*>(txtDomain), static_cast<QWidget*>(txtPassword),
                           static_cast<QWidget*>(cmdOK)})
        entry->setEnabled(!busy);
}

void ConnectDriveDialog::stopProcess() {
    if (isMounting()) {
        // The attempt is abandoned; its outcome no longer reaches the user.
        m_process->disconnect(this);
        m_timer->stop();
        m_process->kill();
        // Blocks for three seconds at most, so that the killed process is normally gone before its
        // QProcess is reused or destroyed.
        m_process->waitForFinished(3000);
    }
    m_prompts.reset();
}

// The cancel button, the Escape key and closing the window all arrive here, so none of them leaves
// gio running behind a closed dialog.
void ConnectDriveDialog::reject() {
    stopProcess();
    QDialog::reject();
}

bool ConnectDriveDialog::event(QEvent* event) {
    const bool handled = QDialog::event(event);
    // A window's minimum height leaves out the lines a wrapped message takes at the width it has,
    // so a long message would squeeze the boxes above it; the dialog grows instead.
    if (event->type() == QEvent::LayoutRequest && layout() != nullptr &&
        layout()->hasHeightForWidth()) {
        // Measured after the base class has handled the request. The dialog only grows: a shorter
        // message later leaves the height as it is.
        const int needed = layout()->totalHeightForWidth(width());
        if (needed > height())
            resize(width(), needed);
    }
    return handled;
}

// --- ShellTools ---

namespace {

// A function-local static is built on first use, so a handler can be set even while other static
// objects are being initialized.
ShellTools::ConnectDriveHandler& connectDriveHandler() {
    static ShellTools::ConnectDriveHandler handler;
    return handler;
}

} // namespace

namespace ShellTools {

// A set handler replaces the whole flow, including the search for gio. Otherwise the result is
// true only after a successful mount, because OK alone does not accept the dialog.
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

// Setting an empty handler brings the built-in dialog back.
void SetConnectDriveHandler(ConnectDriveHandler handler) {
    connectDriveHandler() = std::move(handler);
}

} // namespace ShellTools
