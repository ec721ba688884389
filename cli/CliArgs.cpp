/*
 * Turns argv into one Args value: parse looks up the command word first, then hands each option to
 * takeOption and gathers everything else as folders. The command has to be known before the
 * options are read, because the flag table and valueOption accept an option only for the commands
 * it belongs to. The first mistake ends parsing with Args::error filled, so the other fields count
 * only while error is empty. The two folders leave in absolute form, whereas the script file names
 * stay as typed.
 */
#include "cli/CliArgs.h"

#include "components/files/paths/FileNames.h"

#include <QDir>
#include <QHash>

#include <cstdlib>

#include <unistd.h>

namespace cli {

namespace {

// The pointer to member says which bool of Args to set, so a new switch needs a field there and a
// row in flags(), while takeOption stays as it is.
struct Flag {
    bool Args::*member;
    QList<Command> commands;
};

const QHash<QString, Flag>& flags() {
    static const QHash<QString, Flag> table{
        {QStringLiteral("--json"), {&Args::json, {Command::List}}},
        {QStringLiteral("--dry-run"), {&Args::dryRun, {Command::Copy, Command::Undo}}},
        {QStringLiteral("--newest-only"), {&Args::newestOnly, {Command::Copy}}},
        {QStringLiteral("--skip-same"), {&Args::skipSame, {Command::Copy}}},
        {QStringLiteral("--replace-newer"), {&Args::replaceNewer, {Command::Copy}}},
        {QStringLiteral("--no-trash"), {&Args::noTrash, {Command::Copy}}},
    };
    return table;
}

Command commandOf(const QString& word) {
    static const QHash<QString, Command> commands{
        {QStringLiteral("list"), Command::List},     {QStringLiteral("copy"), Command::Copy},
        {QStringLiteral("script"), Command::Script}, {QStringLiteral("undo"), Command::Undo},
        {QStringLiteral("--help"), Command::Help},   {QStringLiteral("-h"), Command::Help},
        {QStringLiteral("help"), Command::Help},
    };
    return commands.value(word, Command::None);
}

// The options that take a value: where it goes.
QString* valueOption(Args& args, const QString& name) {
    // For the other commands the null return sends the word on to the flag table, where `list
    // --bat x` ends as an unknown option.
    if (args.command != Command::Script)
        return nullptr;
    // Noted apart from the text, since `--xoption=` gives an empty value that must still win over
    // the stored option in runScript.
    if (name == QLatin1String("--xoption")) {
        args.xoptionGiven = true;
        return &args.xoption;
    }
    if (name == QLatin1String("--bat"))
        return &args.batFile;
    if (name == QLatin1String("--sh"))
        return &args.shFile;
    return nullptr;
}

// One option; false with args.error set when it is unknown or lacks its value.
bool takeOption(Args& args, const QString& word, int& i, int argc, char** argv) {
    if (word == QLatin1String("--help") || word == QLatin1String("-h")) {
        // Replaces the command already read and so ends the loop in parse: `copy a --help` asks
        // for help, without an error about the missing folder.
        args.command = Command::Help;
        return true;
    }
    // Split at the first '=', so `--sh=a=b` gives the name `--sh` and the value `a=b`. Without
    // '=', the next argument is the value even if it starts with '-', and the caller's `i` is
    // moved past it.
    const qsizetype equals = word.indexOf(u'=');
    const QString name = equals > 0 ? word.left(equals) : word;
    if (QString* value = valueOption(args, name)) {
        if (equals > 0) {
            *value = word.mid(equals + 1);
        } else if (i + 1 < argc) {
            *value = FileNames::fromBytes(argv[++i]);
        } else {
            args.error = QStringLiteral("%1 には値が必要です").arg(name);
            return false;
        }
        return true;
    }
    // Looked up by the whole word, not by `name`: a switch takes no value, so `--json=1` is
    // refused. A switch of another command gets the same error.
    const auto flag = flags().constFind(word);
    if (flag == flags().constEnd() || !flag->commands.contains(args.command)) {
        args.error = QStringLiteral("不明なオプションです: %1").arg(FileNames::displayText(word));
        return false;
    }
    args.*(flag->member) = true;
    return true;
}

} // namespace

Args parse(int argc, char** argv) {
    Args args;
    if (argc < 2) {
        args.error = QStringLiteral("コマンド（list、copy、script、undo）を指定してください");
        return args;
    }
    const QString word = FileNames::fromBytes(argv[1]);
    args.command = commandOf(word);
    if (args.command == Command::None) {
        args.error = QStringLiteral("不明なコマンドです: %1").arg(FileNames::displayText(word));
        return args;
    }
    QStringList folders;
    bool optionsEnd = false;
    // `i` is shared with takeOption, which may step over a value.
    for (int i = 2; i < argc && args.command != Command::Help; ++i) {
        const QString arg = FileNames::fromBytes(argv[i]);
        // Only the first `--` is dropped; whatever follows is a folder, even `--json` or another
        // `--`. A lone `-` is a folder too.
        if (!optionsEnd && arg == QLatin1String("--")) {
            optionsEnd = true;
        } else if (!optionsEnd && arg.startsWith(u'-') && arg.size() > 1) {
            if (!takeOption(args, arg, i, argc, argv))
                return args;
        } else {
            folders.append(arg);
        }
    }
    if (args.command == Command::Help)
        return args;
    const qsizetype wanted = args.command == Command::Undo ? 0 : 2;
    if (folders.size() != wanted) {
        args.error = wanted == 0 ? QStringLiteral("undo はフォルダを取りません")
                                 : QStringLiteral("対象フォルダと検索フォルダの2つを指定して"
                                                  "ください");
        return args;
    }
    if (wanted == 2) {
        args.target = absolutePath(folders[0]);
        args.root = absolutePath(folders[1]);
    }
    return args;
}

QString absolutePath(const QString& path) {
    QString absolute = path;
    if (!path.startsWith(u'/')) {
        // With a null buffer getcwd allocates the result itself, hence the free, which accepts
        // null as well. If the current folder can't be told, the path is taken from "/".
        char* cwd = ::getcwd(nullptr, 0);
        const QString here = cwd != nullptr ? FileNames::fromBytes(cwd) : QStringLiteral("/");
        std::free(cwd);
        absolute = FileNames::join(here, path);
    }
    // Only "/" and "." are read here, so escaped bytes pass through as they are.
    return QDir::cleanPath(absolute);
}

QString usage() {
    return QStringLiteral(
        "使い方:\n"
        "  zelvo-cli list [--json] 対象フォルダ 検索フォルダ\n"
        "  zelvo-cli copy [--dry-run] [--newest-only] [--skip-same] [--replace-newer]"
        " [--no-trash] 対象フォルダ 検索フォルダ\n"
        "  zelvo-cli script [--xoption オプション] [--bat ファイル] [--sh ファイル]"
        " 対象フォルダ 検索フォルダ\n"
        "  zelvo-cli undo [--dry-run]\n"
        "\n"
        "list    検索フォルダの下で対象フォルダのファイルより新しい同名のファイルを一覧します\n"
        "        (見つかったパス、対象のパス、サイズ、日時、備考をタブ区切りで1行ずつ)\n"
        "copy    一覧したファイルを対象フォルダへコピーします(置き換えたファイルはごみ箱へ)\n"
        "        --dry-run        何も変えずに組を表示します\n"
        "        --newest-only    同じ対象に複数あるときは最も新しいものだけをコピーします\n"
        "        --skip-same      内容が同じ組をコピーしません\n"
        "        --replace-newer  対象の方が新しいか同じ日時でも置き換えます\n"
        "        --no-trash       ごみ箱が使えない対象もごみ箱なしで置き換えます\n"
        "script  Zelvo.bat と Zelvo.sh を書き出します(既定はデスクトップ)\n"
        "undo    最後のコピーを元に戻します(もう一度で、その前のコピー)\n"
        "\n"
        "終了ステータス: 0 失敗なし、1 失敗した組あり、2 使い方の誤りか読めないフォルダ\n");
}

} // namespace cli
