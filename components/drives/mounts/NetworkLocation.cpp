/*
 * Holds the rules for what is handed to gio and the wording the user reads, as functions that
 * share no changing state. isValid and answerFits judge the input, gioMountArguments builds the
 * call, and wipe erases secrets. After a failed run reasonFromProcess chooses the reason, and
 * failureMessage sets a reason under its location.
 */
#include "components/drives/mounts/NetworkLocation.h"

#include <QRegularExpression>

#include <cstring>

namespace NetworkLocation {

bool isValid(const QString& location) {
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z][A-Za-z0-9+.\\-]*://\\S"));
    return pattern.match(location).hasMatch();
}

QStringList gioMountArguments(const QString& location) {
    return {QStringLiteral("mount"), location};
}

bool answerFits(const QByteArray& answer) {
    // The limit counts UTF-8 bytes, not characters: 84 kana of three bytes make 252 and fit, 85
    // make 255 and do not. An empty answer fits.
    return answer.size() <= MaxAnswerBytes && !answer.contains('\n') && !answer.contains('\0');
}

void wipe(QByteArray& bytes) {
    // constData with a cast is used because data() would detach a shared buffer, and only the
    // fresh copy would be overwritten. explicit_bzero is not optimised away as a plain memset
    // before a release may be.
    if (!bytes.isEmpty() && bytes.data_ptr().isMutable())
        explicit_bzero(const_cast<char*>(bytes.constData()), size_t(bytes.size()));
    bytes = QByteArray();
}

void wipe(QString& text) {
    // The size is in UTF-16 units, hence the factor: 8 units are 16 bytes.
    if (!text.isEmpty() && text.data_ptr().isMutable())
        explicit_bzero(const_cast<QChar*>(text.constData()), size_t(text.size()) * sizeof(QChar));
    text = QString();
}

QString missingGioMessage() {
    return QStringLiteral(
        "gio コマンドが見つからないため、ネットワークの場所に接続できません。\n"
        "gio (Debian では libglib2.0-bin パッケージ) をインストールしてください。");
}

QString invalidLocationMessage() {
    return QStringLiteral("ネットワークの場所を smb://server/share の形で入力してください。");
}

QString answersTooLongMessage() {
    return QStringLiteral("ユーザー名・ドメイン・パスワードは 1 行 %1 バイトまでです。")
        .arg(MaxAnswerBytes);
}

QString failureMessage(const QString& location, const QString& reason) {
    return QStringLiteral("ネットワークの場所に接続できませんでした。\n%1\n\n%2")
        .arg(location, reason);
}

QString reasonFromProcess(int exitCode, bool crashed, const QByteArray& errorOutput) {
    const QString said = QString::fromLocal8Bit(errorOutput).trimmed();
    if (!said.isEmpty())
        return said;
    // Checked before the exit code, which carries no meaning after a crash.
    if (crashed)
        return QStringLiteral("gio mount が異常終了しました。");
    return QStringLiteral("gio mount が終了コード %1 で終了しました。").arg(exitCode);
}

QString reasonFromProcess(int exitCode, bool crashed, const QByteArray& errorOutput,
                          const QString& stoppedAtQuestion) {
    if (stoppedAtQuestion.isEmpty())
        return reasonFromProcess(exitCode, crashed, errorOutput);
    const QString said = QString::fromLocal8Bit(errorOutput).trimmed();
    // The question's reason leads and gio's own words follow on the next line; exit code and crash
    // are not mentioned in this case.
    return said.isEmpty() ? stoppedAtQuestion : stoppedAtQuestion + QLatin1Char('\n') + said;
}

QString notStartedMessage(const QString& error) {
    return QStringLiteral("gio を起動できませんでした: %1").arg(error);
}

QString timedOutMessage(int seconds) {
    return QStringLiteral("%1 秒たっても応答がなかったため、中止しました。").arg(seconds);
}

QString refusedMessage() {
    return QStringLiteral("ユーザー名またはパスワードが受け付けられませんでした。");
}

QString credentialsNeededMessage() {
    return QStringLiteral("この場所にはユーザー名とパスワードが必要です。");
}

QString unansweredQuestionMessage(const QString& question) {
    return QStringLiteral("gio の次の問いには答えられないため、中止しました。\n%1").arg(question);
}

} // namespace NetworkLocation
