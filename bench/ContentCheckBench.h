#pragma once

// The content check of a search's rows against reading both sides once: DIR/content holds 10,000
// pairs of 64 KiB files of equal size, half of them identical and half differing at a byte spread
// over the file; the check of all pairs is timed against `cat` of all 20,000 files to /dev/null,
// warm, in the same run.
#include "SearchBenchWindow.h"
#include "search/match/ContentCheck.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>

#include <cstdio>
#include <vector>

namespace ContentCheckBench {

constexpr int kPairs = 10000;
constexpr int kBytes = 64 * 1024;

inline QString name(int i) {
    return QString("f%1.bin").arg(i, 5, 10, QLatin1Char('0'));
}

inline bool generate(const QString& dir) {
    const QString root = dir + "/content";
    if (!QDir().mkpath(root + "/target") || !QDir().mkpath(root + "/found"))
        return false;
    QByteArray bytes(kBytes, '\0');
    for (int i = 0; i < kPairs; ++i) {
        for (int b = 0; b < kBytes; ++b)
            bytes[b] = char((i * 31 + b * 7) & 0xff);
        QFile target(root + "/target/" + name(i));
        if (!target.open(QIODevice::WriteOnly) || target.write(bytes) != kBytes)
            return false;
        if (i % 2 == 1)
            bytes[(i * 6553) % kBytes] ^= 0x55; // the odd pairs differ somewhere in the file
        QFile found(root + "/found/" + name(i));
        if (!found.open(QIODevice::WriteOnly) || found.write(bytes) != kBytes)
            return false;
    }
    return true;
}

inline double timeCat(const QString& root) {
    QElapsedTimer clock;
    clock.start();
    QProcess cat;
    cat.setWorkingDirectory(root);
    cat.start("sh", {"-c", "cat target/* found/* > /dev/null"});
    cat.waitForFinished(-1);
    return double(clock.nsecsElapsed()) / 1e6;
}

// The whole check, from its start until it says it is finished; the count of identical pairs.
inline double timeCheck(const QString& root, int& same) {
    RowStore rows;
    std::vector<QStringList> names;
    const QString found = root + "/found";
    for (int i = 0; i < kPairs; ++i) {
        const quint32 folder = rows.folderFor(found, found);
        RowStore::Record& r = rows.add(name(i));
        r.folder = folder;
        r.namesake = i;
        names.push_back({name(i)});
    }
    QElapsedTimer clock;
    clock.start();
    ContentCheck check(root + "/target", std::move(names), rows.view(0));
    same = 0;
    QObject::connect(&check, &ContentCheck::Same,
                     [&](const QList<qsizetype>& found) { same += int(found.size()); });
    QEventLoop loop;
    QObject::connect(&check, &ContentCheck::Finished, &loop, &QEventLoop::quit);
    check.start();
    loop.exec();
    return double(clock.nsecsElapsed()) / 1e6;
}

inline int run(const QString& dir, int runs) {
    const QString root = dir + "/content";
    if (!QFileInfo(root + "/found").isDir() && !generate(dir)) {
        std::fprintf(stderr, "cannot make %s\n", qPrintable(root));
        return 1;
    }
    timeCat(root); // warm
    std::vector<double> cat, check;
    int same = 0;
    for (int i = 0; i < runs; ++i) {
        cat.push_back(timeCat(root));
        check.push_back(timeCheck(root, same));
    }
    const double catMs = SearchBench::median(cat);
    std::printf("\ncontent check, %d pairs of 64 KiB, warm, %d runs  %6s %9s %9s %7s\n", kPairs,
                runs, "median ms", "min", "max", "x cat");
    SearchBench::printRow("cat of all 20,000 files", SearchBench::spread(cat), catMs);
    SearchBench::printRow("content check of all pairs", SearchBench::spread(check), catMs);
    std::printf("identical pairs found: %d of %d\n", same, kPairs);
    return 0;
}

} // namespace ContentCheckBench
