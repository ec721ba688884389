#include "components/drives/mounts/GioMountPrompts.h"

#include <utility>

namespace {

// gio's prompts hold little; more than this without a line break is not a question.
constexpr qsizetype KeptOutputBytes = 4096;

// The length of the question a text starts with ("Password: ", "User [guest]: ", the part in
// brackets being gio's default), or 0 where it starts with no whole question.
qsizetype promptLength(const QByteArray& text, qsizetype* wordLength) {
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

void keepTail(QByteArray& bytes) {
    if (bytes.size() > KeptOutputBytes)
        bytes.remove(0, bytes.size() - KeptOutputBytes);
}

} // namespace

GioMountPrompts::GioMountPrompts(const QString& user, const QString& domain, QByteArray& password)
    : m_user(user.toUtf8())
    , m_domain(domain.toUtf8())
    , m_password(std::exchange(password, QByteArray())) {
    m_anonymous = m_user.isEmpty() && m_domain.isEmpty() && m_password.isEmpty();
    m_closed = m_anonymous;
}

bool GioMountPrompts::answersFit() const {
    return NetworkLocation::answerFits(m_user) && NetworkLocation::answerFits(m_domain) &&
           NetworkLocation::answerFits(m_password);
}

GioMountPrompts::Step GioMountPrompts::take(const QByteArray& output) {
    Step step;
    m_pending.append(output);
    // m_pending always starts where a line or a question starts.
    for (;;) {
        const qsizetype lineEnd = m_pending.indexOf('\n');
        const QByteArray line = lineEnd < 0 ? m_pending : m_pending.left(lineEnd);
        qsizetype wordLength = 0;
        const qsizetype length = promptLength(line, &wordLength);
        const bool waiting = length > 0 && lineEnd < 0 && length == m_pending.size();
        // More text after a question means gio went on without an answer from here: it had
        // found its input closed. Before that, such text is only a line of its message.
        const bool passed = length > 0 && !waiting && m_closed;
        if (waiting || passed) {
            ask(m_pending.left(wordLength), m_pending.left(length), step);
            m_pending.remove(0, length);
            if (waiting)
                break;
            continue;
        }
        if (lineEnd < 0) {
            if (m_pending.size() > KeptOutputBytes) {
                m_lines.append(m_pending);
                m_pending.clear();
            }
            break;
        }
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
    bool close = true;
    if (asked == 0) {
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
        m_answered |= asked;
        // Whatever gio asks after all three could only repeat one of them.
        close = m_answered == (User | Domain | Password);
    }
    m_lines.clear();
    step.closeInput = step.closeInput || (close && !m_closed);
    m_closed = m_closed || close;
}

QString GioMountPrompts::reason() const {
    if (m_refused)
        return NetworkLocation::refusedMessage();
    if (m_credentialsNeeded)
        return NetworkLocation::credentialsNeededMessage();
    if (!m_question.isEmpty())
        return NetworkLocation::unansweredQuestionMessage(QString::fromUtf8(m_question).trimmed());
    return {};
}

void GioMountPrompts::redact(QByteArray& text) const {
    if (m_password.isEmpty() || !text.contains(m_password))
        return;
    QByteArray redacted = text;
    redacted.replace(m_password, QByteArrayLiteral("****"));
    NetworkLocation::wipe(text);
    text = std::move(redacted);
}

void GioMountPrompts::wipe() {
    NetworkLocation::wipe(m_user);
    NetworkLocation::wipe(m_domain);
    NetworkLocation::wipe(m_password);
    NetworkLocation::wipe(m_pending);
    NetworkLocation::wipe(m_lines);
    NetworkLocation::wipe(m_question);
}
