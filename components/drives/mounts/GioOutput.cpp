/*
 * Matches what gio printed against a table of known phrases and returns the sentence of the first
 * row that hits. sentenceFor filters the text through withoutWarnings first, so a GVFS warning
 * line cannot decide the failure. The table is constant and searched from the top, which makes the
 * order of its rows part of the result.
 */
#include "components/drives/mounts/GioOutput.h"

#include <QStringList>

namespace {

struct Failure {
    // UTF-8 bytes, decoded in sentenceFor; the words are compared as Latin-1, so they must stay
    // within that set.
    const char* sentence;
    std::initializer_list<const char*> words; // any of them, ignoring letter case
};

// In this order: a missing backend is also "not supported", a refused login also names the share.
const Failure kFailures[] = {
    {"ネットワークの場所に接続する仕組み (gvfs) が動いていません。gvfs-backends "
     "パッケージをインストールしてください。",
     {"not provided by any .service files", "org.gtk.vfs", "gvfsd", "implement mount",
      "not mountable"}},
    {"接続先のコンピューターが見つかりません。名前を確かめてください。",
     {"resolv", "name or service not known", "host not found", "unknown host", "no route to host",
      "network is unreachable"}},
    {"ログインできませんでした。ユーザー名・ドメイン・パスワードを確かめてください。",
     {"permission denied", "access denied", "login failed", "login incorrect", "logon failure",
      "authentication", "nt_status_logon_failure", "nt_status_access_denied"}},
    {"その共有フォルダは接続先にありません。",
     {"no such share", "share not found", "bad network name", "nt_status_bad_network_name",
      "no such file or directory", "does not exist"}},
    {"接続先が応答しないため、時間切れになりました。", {"timed out", "timeout"}},
    {"この種類の場所には接続できません。smb などの場所には gvfs-backends パッケージが必要です。",
     {"not supported"}},
};

// Both marks must be on the same line; a line that merely names GVFS may be the real error and is
// kept.
bool isWarning(const QString& line) {
    // "(gio:1234): GVFS-WARNING **: 12:00:00.000: ..." and its kin of the file-system layer.
    return line.contains(QLatin1String("GVFS-"), Qt::CaseInsensitive) &&
           line.contains(QLatin1String("WARNING"), Qt::CaseInsensitive);
}

} // namespace

namespace GioOutput {

QString withoutWarnings(const QString& said) {
    QStringList kept;
    for (const QString& line : said.split(QLatin1Char('\n'))) {
        if (!line.trimmed().isEmpty() && !isWarning(line))
            kept << line.trimmed();
    }
    return kept.join(QLatin1Char('\n'));
}

QString sentenceFor(const QString& said) {
    const QString text = withoutWarnings(said);
    // An earlier row wins over a later one: "Login failed: timed out" gives the login sentence,
    // not the timeout one. Words match anywhere in the text, so a short word added high in the
    // table can take over failures that belong further down.
    for (const Failure& failure : kFailures) {
        for (const char* word : failure.words) {
            if (text.contains(QLatin1String(word), Qt::CaseInsensitive))
                return QString::fromUtf8(failure.sentence);
        }
    }
    return {};
}

} // namespace GioOutput
