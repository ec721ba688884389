/*
 * Swaps the message box handler for one that logs each call and answers from a queue, for as long
 * as the object lives.
 */
#include "support/ScriptedDialogs.h"

#include "components/application/MessageDialogs.h"

ScriptedDialogs::ScriptedDialogs(QList<int> answers, int fallback)
    : m_answers(std::move(answers))
    , m_fallback(fallback) {
    MessageDialogs::SetHandler([this](QWidget*, const QString& message, int style,
                                      const QString& title, const QString& details) {
        m_calls.append({message, style, title, details});
        return m_answers.isEmpty() ? m_fallback : m_answers.takeFirst();
    });
}

ScriptedDialogs::~ScriptedDialogs() {
    // The installed handler captures `this`, so it must not outlive the object.
    MessageDialogs::SetHandler({});
}
