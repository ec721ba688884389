// zelvo-cli: the search, the copy, the batch files and the undo of Zelvo without a window.
#include "cli/CliCommands.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv) {
    // Must exist before a command runs an event loop, as runUndo does.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Zelvo"));
    QCoreApplication::setOrganizationName(QStringLiteral("Zelvo"));
    const cli::Args args = cli::parse(argc, argv);
    // Bad arguments end here with exit code 2, before any command has started; runUndo uses 1 for
    // an incomplete undo.
    if (!args.error.isEmpty()) {
        cli::printError(args.error + QStringLiteral("（zelvo-cli --help で使い方を表示します）"));
        return 2;
    }
    switch (args.command) {
    case cli::Command::List:
        return cli::runList(args);
    case cli::Command::Copy:
        return cli::runCopy(args);
    case cli::Command::Script:
        return cli::runScript(args);
    case cli::Command::Undo:
        return cli::runUndo(args);
    // Asking for help and giving no command both print the usage and count as success.
    case cli::Command::Help:
    case cli::Command::None:
        break;
    }
    std::fputs(cli::usage().toUtf8().constData(), stdout);
    return 0;
}
