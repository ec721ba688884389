#pragma once

#include "components/drives/mounts/NetworkLocation.h"

#include <QByteArray>
#include <QString>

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

    // Why the mount stopped at a question, or empty.
    QString reason() const;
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
