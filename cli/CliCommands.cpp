/*
 * Runs the list and script commands and holds the error and progress output that copy shares. Both
 * commands begin with listPairs, which checks the two folders, walks the search folder and fills
 * the list of pairs; a false return becomes exit status 2, with the error already printed. Rows go
 * to standard output, while progress and errors go to standard error, so piped output holds rows
 * alone. runScript pairs the found files afresh before it hands them to the batch and shell script
 * builders.
 */
#include "cli/CliCommands.h"

#include "AppInfo.h"
#include "app/rules/WindowSettings.h"
#include "cli/CliList.h"
#include "cli/CliOutput.h"
#include "components/files/paths/FileNames.h"
#include "components/settings/store/SettingsStore.h"
#include "update/batch/BatchFile.h"
#include "update/batch/Outputs.h"
#include "update/batch/ShellScript.h"
#include "update/copy/CopyLists.h"
#include "update/copy/SystemFiles.h"

#include <QStandardPaths>

#include <cstdio>

#include <unistd.h>

namespace cli {

void printError(const QString& text) {
    // Clears a progress line still on the terminal, or the error would be written over its start
    // and leave its tail showing.
    printProgress(QString());
    std::fprintf(stderr, "zelvo-cli: %s\n", text.toUtf8().constData());
}

void printProgress(const QString& text) {
    // Asked once per process. When standard error goes to a file or a pipe, no progress and no
    // escape sequence is written there.
    static const bool terminal = ::isatty(STDERR_FILENO) == 1;
    static bool shown = false;
    // `shown` keeps the clearing call silent when no progress is on the line, so printError can
    // make that call each time.
    if (!terminal || (text.isEmpty() && !shown))
        return;
    // Back to the line's start, the text, and the rest of an earlier, longer line cleared.
    std::fprintf(stderr, "\r%s\033[K", text.toUtf8().constData());
    std::fflush(stderr);
    shown = !text.isEmpty();
}

namespace {

QString folderError(const QString& what, const QString& folder, int error) {
    return withError(QStringLiteral("%1を開けません: %2").arg(what, FileNames::displayText(folder)),
                     error);
}

QByteArray tabLine(const ListedPair& pair, const QString& notes) {
    return pathBytes(pair.found) + '\t' + pathBytes(pair.target) + '\t' +
           QByteArray::number(pair.size) + '\t' + isoTime(pair.modifiedNs).toLatin1() + '\t' +
           notes.toUtf8() + '\n';
}

// One object per line with no array around them, so a reader can take the rows one at a time. The
// time is given twice: as text, and as a number in nanoseconds.
QByteArray jsonLine(const ListedPair& pair, const QString& notes) {
    return "{\"found\":" + jsonString(pair.found) + ",\"target\":" + jsonString(pair.target) +
           ",\"size\":" + QByteArray::number(pair.size) + ",\"time\":\"" +
           isoTime(pair.modifiedNs).toLatin1() +
           "\",\"time_ns\":" + QByteArray::number(pair.modifiedNs) +
           ",\"notes\":" + jsonString(notes) + "}\n";
}

void write(const QByteArray& bytes) {
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
}

} // namespace

bool listPairs(const Args& args, QList<ListedPair>& pairs) {
    // Both folders are tried before the walk, so a wrong path is reported at once and not mistaken
    // for a search that found nothing.
    const TargetFiles targets = readTargetFolder(args.target);
    if (targets.error != 0) {
        printError(folderError(QStringLiteral("対象フォルダ"), args.target, targets.error));
        return false;
    }
    if (const int error = unreadableFolder(args.root); error != 0) {
        printError(folderError(QStringLiteral("検索フォルダ"), args.root, error));
        return false;
    }
    pairs = findPairs(args.target, targets.names, args.root, [](qint64 folders, qint64 rows) {
        printProgress(QStringLiteral("フォルダ %1、見つかったファイル %2").arg(folders).arg(rows));
    });
    // The progress line goes before the caller prints its rows, which may share the terminal.
    printProgress(QString());
    return true;
}

int runList(const Args& args) {
    QList<ListedPair> pairs;
    if (!listPairs(args, pairs))
        return 2;
    for (const ListedPair& pair : std::as_const(pairs))
        write(args.json ? jsonLine(pair, pair.notes) : tabLine(pair, pair.notes));
    // Rows may still sit in the stdio buffer, so a full disk or closed pipe can show up only at
    // this flush; it then gives status 1.
    return std::fflush(stdout) == 0 ? 0 : 1;
}

namespace {

QString storedXOption() {
    SettingsStore settings;
    settings.SetAppName(QLatin1String(AppInfo::ExeName));
    settings.SetFlag2(true);
    return settings.get(WindowSettings::XOption);
}

// Writes the two files where they were asked for; those of one folder together, so that neither
// is replaced unless both can be.
bool writeScripts(const Args& args, const QList<CopyPair>& pairs, const QString& option) {
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    const QString bat = args.batFile.isEmpty() ? FileNames::join(desktop, BatchFile::FileName())
                                               : absolutePath(args.batFile);
    const QString sh = args.shFile.isEmpty() ? FileNames::join(desktop, ShellScript::FileName())
                                             : absolutePath(args.shFile);
    // Built before anything is written: an option the batch file can't hold ends the command with
    // both files on disk untouched.
    const std::optional<PairLines> batch = BatchFile::Build(pairs, option);
    if (!batch) {
        printError(QStringLiteral("XCOPYオプションにバッチファイルに書けない文字があります: %1")
                       .arg(option));
        return false;
    }
    const PairLines script = ShellScript::Build(pairs);
    const Outputs::OutputFile batFile{FileNames::nameOf(bat), batch->bytes, std::nullopt};
    const Outputs::OutputFile shFile{FileNames::nameOf(sh), script.bytes,
                                     ShellScript::Permissions()};
    QList<QPair<QString, QList<Outputs::OutputFile>>> folders;
    // Two folders mean two separate writes, the batch file first. If the second fails, the first
    // file stays written and the command still returns 1.
    if (FileNames::parentOf(bat) == FileNames::parentOf(sh))
        folders.append({FileNames::parentOf(bat), {batFile, shFile}});
    else
        folders.append(
            {{FileNames::parentOf(bat), {batFile}}, {FileNames::parentOf(sh), {shFile}}});
    for (const auto& [folder, files] : std::as_const(folders)) {
        const Outputs::WriteResult result = Outputs::Write(folder, files);
        if (!result.error.isEmpty()) {
            printError(QStringLiteral("書き込めません: %1: %2")
                           .arg(FileNames::displayText(result.failedPath), result.error));
            return false;
        }
    }
    // Names left out are reported only once the files are in place, and they don't change the
    // result: the exit status stays 0.
    if (batch->leftOut > 0)
        printError(QStringLiteral("%1 に書けない名前のため %2 件を除きました（最初の1件: %3）")
                       .arg(FileNames::nameOf(bat))
                       .arg(batch->leftOut)
                       .arg(FileNames::displayText(batch->firstLeftOut)));
    if (script.leftOut > 0)
        printError(QStringLiteral("%1 に書けない名前のため %2 件を除きました（最初の1件: %3）")
                       .arg(FileNames::nameOf(sh))
                       .arg(script.leftOut)
                       .arg(FileNames::displayText(script.firstLeftOut)));
    return true;
}

} // namespace

int runScript(const Args& args) {
    QList<ListedPair> listed;
    if (!listPairs(args, listed))
        return 2;
    // The batch file pairs by exact spelling, as the window's does.
    QList<ResultRowData> rows;
    // listPairs gives a row per pair, so a file found once may stand there with several targets.
    // FindPairs wants each found file once and works out the targets itself.
    QSet<QString> seen;
    for (const ListedPair& pair : std::as_const(listed)) {
        if (!seen.contains(pair.found)) {
            seen.insert(pair.found);
            rows.append({pair.found, FileNames::nameOf(pair.found), true});
        }
    }
    // Read again because listPairs hands back the pairs but not the target names.
    const TargetFiles targets = readTargetFolder(args.target);
    const QList<CopyPair> pairs = FindPairs(rows, targets.names, args.target, Qt::CaseSensitive);
    const QString option = args.xoptionGiven ? args.xoption : storedXOption();
    // One of the two options is enough to leave the usual route; the file not named then goes to
    // the desktop under its default name.
    if (!args.batFile.isEmpty() || !args.shFile.isEmpty())
        return writeScripts(args, pairs, option) ? 0 : 1;
    // To the desktop exactly as the window writes them, with its message in one line.
    const Outputs::Outcome outcome = Outputs::Create(
        QStandardPaths::writableLocation(QStandardPaths::DesktopLocation), pairs, option);
    // A warning is printed even when the files were written, and the status is then still 0.
    if (!outcome.written || outcome.severity != Outputs::Severity::Information)
        printError(outcome.message.split(u'\n').join(u' '));
    return outcome.written ? 0 : 1;
}

} // namespace cli
