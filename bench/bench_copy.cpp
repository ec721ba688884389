// Copy speed of ShellTools::CopyFiles against "cp --preserve=timestamps" followed by "sync", the
// nearest plain tool that leaves the files on disk as well, measured in the same run on the same
// folder: 1,000 files of 1 MiB and 10 files of 200 MiB, each over older namesakes, rounds of the
// two taking turns. The copy keeps the old files in the trash, as it does for the user: a home
// trash in the bench's folder, on the same file system, and records each run in its journal (in
// the bench's folder too). After each of its copies the undo of that run is timed against the
// copy that made it. Prints the medians and the ratios.
//
//   bench_copy [folder] [rounds]     (folder: where the test files go, default the temp folder)
#include "update/CopyProgressDialog.h"
#include "update/ShellCopy.h"
#include "update/copy/CopyJournal.h"
#include "update/copy/Undo.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Case {
    const char* name;
    int files;
    qint64 bytes;
    double goal;
};

void writeFile(const QString& path, qint64 bytes, QRandomGenerator& random, time_t modified) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (qint64 left = bytes; left > 0; left -= block.size()) {
        random.fillRange(reinterpret_cast<quint32*>(block.data()), block.size() / 4);
        file.write(block.constData(), std::min<qint64>(left, block.size()));
    }
    file.close();
    const struct timespec times[2] = {{modified, 0}, {modified, 0}};
    ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0);
}

void syncAll() {
    ::sync();
}

// A fresh target folder holding a small, older namesake of every source.
QString freshTargets(const QString& root, int round, const QStringList& names,
                     QRandomGenerator& random) {
    const QString dir = root + QStringLiteral("/dst%1").arg(round);
    QDir().mkpath(dir);
    for (const QString& name : names)
        writeFile(dir + '/' + name, 4096, random, 1700000000);
    syncAll();
    return dir;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString base = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath();
    const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 5;

    const Case cases[] = {
        {"1000 x 1 MiB", 1000, 1 << 20, 1.2},
        {"10 x 200 MiB", 10, 200 << 20, 1.1},
    };
    // The report at the end (old files in the trash) would wait for a click; it is counted instead.
    int trashed = 0;
    ShellTools::SetCopyReportHandler(
        [&trashed](QWidget*, const CopyReport& report) { trashed += report.trashed; });
    QRandomGenerator random(7);
    bool allMet = true;
    for (const Case& c : cases) {
        QTemporaryDir work(base + QStringLiteral("/bench_copy-XXXXXX"));
        if (!work.isValid())
            qFatal("cannot make a folder under %s", qPrintable(base));
        qputenv("XDG_DATA_HOME", QFile::encodeName(work.path() + QStringLiteral("/share")));
        qputenv("XDG_STATE_HOME", QFile::encodeName(work.path() + QStringLiteral("/state")));
        const QString sourceDir = work.path() + QStringLiteral("/src");
        QDir().mkpath(sourceDir);
        QStringList names;
        for (int i = 0; i < c.files; ++i) {
            names.append(QStringLiteral("file%1.bin").arg(i, 4, 10, QLatin1Char('0')));
            writeFile(sourceDir + '/' + names.last(), c.bytes, random, 1710000000);
        }
        syncAll();

        std::vector<double> reference;
        std::vector<double> ours;
        std::vector<double> undos;
        trashed = 0;
        for (int round = 0; round < rounds; ++round) {
            {
                const QString dir = freshTargets(work.path(), 2 * round, names, random);
                QStringList arguments{QStringLiteral("--preserve=timestamps")};
                for (const QString& name : names)
                    arguments.append(sourceDir + '/' + name);
                arguments.append(dir);
                QElapsedTimer timer;
                timer.start();
                if (QProcess::execute(QStringLiteral("cp"), arguments) != 0)
                    qFatal("cp failed");
                syncAll();
                reference.push_back(timer.nsecsElapsed() / 1e9);
                QDir(dir).removeRecursively();
            }
            {
                const QString dir = freshTargets(work.path(), 2 * round + 1, names, random);
                QString sources;
                QString targets;
                for (const QString& name : names) {
                    sources += sourceDir + '/' + name + QChar(u'\0');
                    targets += dir + '/' + name + QChar(u'\0');
                }
                sources += QChar(u'\0');
                targets += QChar(u'\0');
                QElapsedTimer timer;
                timer.start();
                if (ShellTools::CopyFiles(sources, targets, 0, nullptr) != 0)
                    qFatal("CopyFiles failed");
                ours.push_back(timer.nsecsElapsed() / 1e9);
                const std::optional<JournalRun> run = CopyJournal::lastToUndo();
                if (!run || run->entries.size() != c.files)
                    qFatal("the journal does not hold the copy's %d files", c.files);
                timer.restart();
                if (!Undo::run(*run).left.isEmpty())
                    qFatal("the undo left files");
                undos.push_back(timer.nsecsElapsed() / 1e9);
                QDir(dir).removeRecursively();
            }
            syncAll();
        }
        const double ratio = median(ours) / median(reference);
        const bool met = ratio <= c.goal;
        allMet = allMet && met;
        std::printf("%-14s cp+sync median %.3f s   CopyFiles median %.3f s   ratio %.2f "
                    "(goal <= %.1f: %s)\n",
                    c.name, median(reference), median(ours), ratio, c.goal, met ? "met" : "MISSED");
        std::printf("               cp+sync rounds:");
        for (const double t : reference)
            std::printf(" %.3f", t);
        std::printf("\n               CopyFiles rounds:");
        for (const double t : ours)
            std::printf(" %.3f", t);
        std::printf("\n               old files kept in the trash: %d\n", trashed);
        constexpr double undoGoal = 2.0;
        const double undoRatio = median(undos) / median(ours);
        const bool undoMet = undoRatio <= undoGoal;
        allMet = allMet && undoMet;
        std::printf(
            "               undo median %.3f s   ratio to CopyFiles %.2f (goal <= %.1f: %s)\n"
            "               undo rounds:",
            median(undos), undoRatio, undoGoal, undoMet ? "met" : "MISSED");
        for (const double t : undos)
            std::printf(" %.3f", t);
        std::printf("\n");
        std::fflush(stdout);
    }
    return allMet ? 0 : 1;
}
