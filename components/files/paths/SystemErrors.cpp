/*
 * Turns an errno value into Japanese text by searching a short table from the top, with a numbered
 * text for values that the table lacks.
 */
#include "components/files/paths/SystemErrors.h"

#include <cerrno>

namespace {

struct Known {
    int error;
    const char* sentence;
};

// Sentences for what users meet copying, listing and walking folders, local or on the network.
constexpr Known kKnown[] = {
    {ENOENT, "ファイルまたはフォルダが見つかりません"},
    {EACCES, "アクセス権がありません"},
    {EPERM, "この操作は許可されていません"},
    {ENOSPC, "ディスクの空き容量が足りません"},
    {EDQUOT, "ディスクの使用量が割り当ての上限を超えました"},
    {EROFS, "読み取り専用のドライブです"},
    {EIO, "ディスクの読み書きでエラーが起きました"},
    {EXDEV, "別のドライブへは移動できません"},
    {ENAMETOOLONG, "名前またはパスが長すぎます"},
    {EBUSY, "ほかのプログラムが使用中です"},
    {ETXTBSY, "実行中のプログラムのファイルです"},
    {ELOOP, "シンボリックリンクが多すぎるか、循環しています"},
    {EMFILE, "同時に開けるファイルの数の上限に達しました"},
    {ENOTDIR, "パスの途中にフォルダでないものがあります"},
    {EISDIR, "ファイルではなくフォルダです"},
    {ESTALE, "ネットワーク上のファイルが無効になりました"},
    {ETIMEDOUT, "接続が時間切れになりました"},
    {EHOSTDOWN, "接続先のコンピューターが応答しません"},
    {ECONNRESET, "接続が相手側から切断されました"},
};

// Null when the number is not listed, which sends sentence() to its numbered fallback.
const Known* find(int error) {
    for (const Known& known : kKnown) {
        if (known.error == error)
            return &known;
    }
    return nullptr;
}

} // namespace

namespace SystemErrors {

QString sentence(int error) {
    if (const Known* known = find(error))
        return QString::fromUtf8(known->sentence);
    return QStringLiteral("エラー番号 %1").arg(error);
}

// Both texts go in by a single arg() call, so a "%1" or "%2" inside `what`, a file name for
// instance, stays as it is.
QString withReason(const QString& what, int error) {
    return QStringLiteral("%1（%2）").arg(what, sentence(error));
}

} // namespace SystemErrors
