// zelvo-cli undo: the window's undo of the last copy, on the same journal; SIGINT or SIGTERM
// stops it as the window's Cancel does.
#include "cli/CliCommands.h"
#include "cli/CliOutput.h"
#include "cli/SignalStop.h"
#include "components/files/paths/TimeText.h"
#include "update/copy/CopyJournal.h"
#include "update/copy/UndoRunner.h"

#include <QEventLoop>

#include <cstdio>

namespace cli {

int runUndo(const Args& args) {
    const std::optional<JournalRun> run = CopyJournal::lastToUndo();
    if (!run) {
        printError(QStringLiteral("元に戻すコピーはありません"));
        return 0;
    }
    UndoRunner runner;
    QEventLoop loop;
    QObject::connect(&runner, &UndoRunner::finished, &loop, &QEventLoop::quit);
    QObject::connect(&runner, &UndoRunner::progress, &loop, [](int done, int total) {
        printProgress(QStringLiteral("%1/%2 ファイル").arg(done).arg(total));
    });
    SignalStop stop([&runner] { runner.cancel(); });
    runner.start(*run, args.dryRun);
    loop.exec();
    printProgress(QString());
    const Undo::Result& result = runner.result();

    QByteArray out;
    for (const QByteArray& target : result.restored)
        out += (args.dryRun ? "restore\t" : "restored\t") + target + '\n';
    for (const Undo::Left& left : result.left)
        out += "left\t" + left.target + '\t' + left.reason.toUtf8() + '\n';
    std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
    std::fflush(stdout);
    // The targets left are listed above; the last line sums up.
    if (!args.dryRun)
        printError(QStringLiteral("%1 のコピー（%2 ファイル）: %3")
                       .arg(timeText(run->time.toLocalTime()))
                       .arg(run->entries.size())
                       .arg(Undo::OutcomeText(result).section(u'\n', 0, 0)));
    return result.left.isEmpty() && !result.cancelled ? 0 : 1;
}

} // namespace cli
