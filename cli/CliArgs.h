#pragma once

#include <QString>
#include <QStringList>

// The command line of zelvo-cli: a command, its options and its folders. Arguments are taken as
// their bytes (FileNames' lossless form), so a folder of any name can be given.
namespace cli {

enum class Command { None, Help, List, Copy, Script, Undo };

struct Args {
    Command command = Command::None;
    bool json = false;
    bool dryRun = false;
    bool newestOnly = false;
    bool skipSame = false;
    bool replaceNewer = false;
    bool noTrash = false;
    bool xoptionGiven = false;
    QString xoption;
    QString batFile;
    QString shFile;
    QString target;
    QString root;
    QString error; // a usage error, in one line; empty when the line is sound
};

Args parse(int argc, char** argv);

// The absolute, clean form of a path given on the command line.
QString absolutePath(const QString& path);

// The text of --help.
QString usage();

} // namespace cli
