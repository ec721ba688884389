#pragma once

#include <QByteArray>
#include <QDialog>
#include <QString>
#include <QStringList>

#include <memory>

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

// The arguments of the gio process: the location stays one argument, whatever it holds. The
// user name, domain and password never go here: gio is asked for them on its input.
QStringList gioMountArguments(const QString& location);

// gio reads each answer as one line into a 256-byte buffer; a longer answer, or one holding a
// line break or NUL, would spill into the next question.
constexpr qsizetype MaxAnswerBytes = 254;
bool answerFits(const QByteArray& answer);

// Overwrites the characters in place, in every copy that shares them, then empties the string.
// Literals and raw data (read-only) are only emptied.
void wipe(QByteArray& bytes);
void wipe(QString& text);

// What the user reads when no gio program is on the path.
QString missingGioMessage();

// What the user reads when the mount failed: the location and the reason, in Japanese. The
// reason is why the mount stopped at one of gio's questions where it did, else the sentence for
// the failure gio's error output describes (GioOutput), else one that says gio gave up, with
// the exit code where it said nothing.
QString failureMessage(const QString& location, const QString& reason);
QString reasonFromProcess(int exitCode, bool crashed, const QByteArray& errorOutput,
                          const QString& stoppedAtQuestion = {});
// gio's own words for the details: the question it stopped at, then its error output, without
// the lines that do not belong to the mount.
QString detailsFromProcess(const QByteArray& errorOutput, const QString& question = {});

// Why a mount stopped at one of gio's questions (empty when it did not).
QString refusedMessage();
QString credentialsNeededMessage();
QString unansweredQuestionMessage();

} // namespace NetworkLocation

// Answers the questions "gio mount" prints on its output and then reads from its input:
// "User [guest]: ", "Domain [WORKGROUP]: ", "Password: " (the part in brackets is gio's default,
// taken for an empty answer). Each is answered by its word, in whatever order it comes, and at
// most once: the same question again means the answers were refused, and is met with a closed
// input so gio gives up instead of waiting; so is anything asked once all three were answered. Any
// other question ("Choice: ") cannot be answered here and closes the input too. With no answers at
// all, gio gets no input from the start. The answers are overwritten by wipe(), and on destruction.
class GioMountPrompts final {
    Q_DISABLE_COPY_MOVE(GioMountPrompts)

public:
    // What to send after more of gio's output: the reply's bytes are wiped with it.
    struct Step {
        Step() = default;
        Step(Step&&) = default;
        Step& operator=(Step&&) = default;
        Step(const Step&) = delete;
        Step& operator=(const Step&) = delete;
        ~Step() { NetworkLocation::wipe(reply); }

        QByteArray reply;        // lines for gio's input, in the order asked; may be empty
        bool closeInput = false; // nothing more will be answered
    };

    GioMountPrompts() = default;
    // Takes the answers over: `password` is emptied here; the caller wipes its own copies.
    GioMountPrompts(const QString& user, const QString& domain, QByteArray& password);
    ~GioMountPrompts() { wipe(); }

    // Nothing typed: connect without credentials.
    bool anonymous() const { return m_anonymous; }
    // Every answer fits on gio's one line.
    bool answersFit() const;

    Step take(const QByteArray& output);

    // Why the mount stopped at a question, or empty; and the question it could not answer.
    QString reason() const;
    QString question() const;
    // Replaces the password wherever it occurs in a text gio printed.
    void redact(QByteArray& text) const;
    void wipe();

private:
    enum Answered { User = 1, Domain = 2, Password = 4 };

    void ask(const QByteArray& word, const QByteArray& prompt, Step& step);

    QByteArray m_user;
    QByteArray m_domain;
    QByteArray m_password;
    bool m_anonymous = true;
    int m_answered = 0;
    bool m_closed = false;
    bool m_refused = false;
    bool m_credentialsNeeded = false;
    QByteArray m_pending;  // gio's output since the last full line or question
    QByteArray m_lines;    // the full lines before the question being asked
    QByteArray m_question; // the question that could not be answered, with its lines
};

// The network-drive dialog: takes a location and, optionally, a user name, domain and password,
// and mounts the location with gio, which runs as a program of its own (never through a shell)
// while the dialog stays responsive. OK starts the mount; the password is taken out of its box
// at once and given to gio only on its input. The dialog closes accepted once gio reports
// success. A failure is shown with its reason and leaves the dialog open with the location and
// user name kept, to be corrected or cancelled. Cancel ends a running mount.
class ConnectDriveDialog final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ConnectDriveDialog)

public:
    // How long gio may take before the mount is given up.
    static constexpr int TimeoutMilliseconds = 60000;

    ConnectDriveDialog(QWidget* owner, QString gioProgram);
    ~ConnectDriveDialog() override;

    // Starts gio for the location in the text box; an invalid entry only shows the hint.
    void startMount();
    bool isMounting() const;
    // gio's own words about the last failed attempt, as the message box's details show them.
    QString failureDetails() const { return m_details; }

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
    void answerPrompts();
    void finish(bool mounted, const QString& reason, const QString& details = {});
    void setBusy(bool busy);
    void stopProcess();

    QString m_gio;
    QString m_location;
    QString m_details;
    QProcess* m_process = nullptr;
    QTimer* m_timer = nullptr;
    bool m_timedOut = false;
    std::unique_ptr<GioMountPrompts> m_prompts;
};
