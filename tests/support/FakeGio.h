#pragma once

// A stand-in for gio and the wait for a mount's outcome, shared by the mount's tests and the
// network-drive dialog's.
#include <QByteArray>
#include <QEventLoop>
#include <QFile>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

// A gio in a temporary folder of its own: writes its arguments, NUL-terminated, to a log; asks its
// questions as gio does (the text, with no line break, then one line read from its input) and
// records each answer, or "<EOF>" where its input had ended; then ends as told, or hangs.
class FakeGio final {
public:
    struct Script {
        int exitCode = 0;
        QByteArray errorOutput = {};
        QList<QByteArray> questions = {};
        bool answersToErrorOutput = false; // repeats what it read on its error output
        bool hang = false;                 // waits, instead of ending, until it is killed
    };

    QString program(const Script& script) const {
        const QString path = m_dir.filePath(QStringLiteral("gio"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\nprintf '%s\\0' \"$@\" > '" + logPath().toLocal8Bit() + "'\n");
        const QByteArray answers = "'" + answersPath().toLocal8Bit() + "'";
        file.write(": > " + answers + "\n");
        for (const QByteArray& question : script.questions)
            // Like gio, a line break where no answer came.
            file.write("printf '%s' '" + question +
                       "'\nif IFS= read -r answer; then printf '%s\\0' " + "\"$answer\" >> " +
                       answers + "; else printf '<EOF>\\0' >> " + answers + "; echo; fi\n");
        if (script.answersToErrorOutput)
            file.write("tr '\\0' ' ' < " + answers + " >&2\n");
        if (!script.errorOutput.isEmpty())
            file.write("printf '%s\\n' '" + script.errorOutput + "' >&2\n");
        if (script.hang)
            file.write("exec sleep 600\n");
        file.write("exit " + QByteArray::number(script.exitCode) + "\n");
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }
    QString program(int exitCode) const { return program(Script{exitCode}); }
    // A path where no program is.
    QString missingProgram() const { return m_dir.filePath(QStringLiteral("no-such-gio")); }

    QString logPath() const { return m_dir.filePath(QStringLiteral("args")); }
    QString answersPath() const { return m_dir.filePath(QStringLiteral("answers")); }
    QStringList loggedArguments() const { return readList(logPath()); }
    QStringList loggedAnswers() const { return readList(answersPath()); }

private:
    static QStringList readList(const QString& path) {
        QFile log(path);
        if (!log.open(QIODevice::ReadOnly))
            return {};
        QStringList items = QString::fromUtf8(log.readAll()).split(QChar(0));
        items.removeLast(); // after the last NUL
        return items;
    }

    QTemporaryDir m_dir;
};

// Locations that a shell would split, expand or run; each must reach gio as one argument.
inline const QStringList& awkwardLocations() {
    static const QStringList locations = {
        QStringLiteral("smb://server/share"),
        QStringLiteral("smb://server/my share"),
        QStringLiteral("sftp://user@host/a;rm -rf ~"),
        QStringLiteral("smb://host/$(touch pwned)/`id`"),
        QStringLiteral("dav://host/\"quoted\" 'and' \\back"),
    };
    return locations;
}

// A password a shell would split or expand, were it ever put on a command line.
inline const QString& awkwardPassword() {
    static const QString password = QStringLiteral("p@ss word;$(id) \\'\"秘");
    return password;
}

inline bool mentions(const QStringList& texts, const QString& secret) {
    return std::any_of(texts.begin(), texts.end(),
                       [&](const QString& text) { return text.contains(secret); });
}

// Runs `start` and waits for the outcome `sender` reports by `outcome` (bounded, so a hang fails
// instead of blocking).
template <typename Sender, typename Start>
std::pair<bool, QString> awaitMount(Sender& sender, void (Sender::*outcome)(bool, const QString&),
                                    Start start) {
    bool finished = false;
    std::pair<bool, QString> result{false, QString()};
    QEventLoop loop;
    QObject::connect(&sender, outcome, &loop, [&](bool mounted, const QString& reason) {
        finished = true;
        result = {mounted, reason};
        loop.quit();
    });
    start();
    if (!finished) {
        QTimer::singleShot(30000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    EXPECT_TRUE(finished) << "no outcome within 30 s";
    return result;
}
