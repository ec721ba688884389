#pragma once

#include <QList>
#include <QString>

// Answers the message boxes of one test in the order given, and records what each box said.
// While it lives no real dialog opens; once the answers run out every box answers `fallback`.
class ScriptedDialogs final {
public:
    struct Call {
        QString message;
        int style = 0;
        QString title;
        QString details; // behind Show Details
    };

    explicit ScriptedDialogs(QList<int> answers = {}, int fallback = 1);
    ~ScriptedDialogs();

    ScriptedDialogs(const ScriptedDialogs&) = delete;
    ScriptedDialogs& operator=(const ScriptedDialogs&) = delete;

    const QList<Call>& calls() const { return m_calls; }

private:
    QList<int> m_answers;
    int m_fallback;
    QList<Call> m_calls;
};
