#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Connecting a network location (smb://, sftp://, ...) by "gio mount": what is passed to gio and
// what the user is told.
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
// What the user reads for an entry that is not a location, or answers that do not fit.
QString invalidLocationMessage();
QString answersTooLongMessage();

// What the user reads when the mount failed: the location and gio's own reason (its error
// output), or the exit code where it said nothing.
QString failureMessage(const QString& location, const QString& reason);
QString reasonFromProcess(int exitCode, bool crashed, const QByteArray& errorOutput);
// The same, led by why the mount stopped at one of gio's questions, where it did.
QString reasonFromProcess(int exitCode, bool crashed, const QByteArray& errorOutput,
                          const QString& stoppedAtQuestion);
// Why gio did not run, or was given up.
QString notStartedMessage(const QString& error);
QString timedOutMessage(int seconds);

// Why a mount stopped at one of gio's questions (empty when it did not).
QString refusedMessage();
QString credentialsNeededMessage();
QString unansweredQuestionMessage(const QString& question);

} // namespace NetworkLocation
