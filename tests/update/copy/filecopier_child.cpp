// Copies one pair with FileCopier for a test that kills it. With "pause" or "run" it prints
// "mid <bytes>" once the target's temporary holds part of the file; "pause" then stops the copying
// thread there until the process is killed, "run" goes on. With "info", "checked", "swapped" or
// "kept" it prints "at <point>" and stops at that point of the replace (see Trash::Point). With
// "list SOURCES TARGETS" it copies every file of the folder SOURCES over its namesake in TARGETS
// ("reversed:N": in the reverse order of their names, rotated by N) once a line arrives on
// standard input, and then
// prints "failed <name> <reason>" for each pair that failed and "copied <name>" for each pair
// copied.
#include "update/copy/FileCopier.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>

#include <unistd.h>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 4)
        return 2;
    const QByteArray mode = argv[1];
    std::atomic_bool told = false;
    FileCopier copier;
    // No context object: the call comes on the copying thread, between two chunks of the file.
    QObject::connect(&copier, &FileCopier::progress, [&](int, int, qint64 done, qint64 total) {
        if (done <= 0 || done >= total || (mode != "pause" && mode != "run") || told.exchange(true))
            return;
        std::printf("mid %lld\n", static_cast<long long>(done));
        std::fflush(stdout);
        while (mode == "pause")
            ::pause();
    });
    const auto stopsAt = [&](Trash::Point point) {
        switch (point) {
        case Trash::Point::InfoWritten:
            return mode == "info";
        case Trash::Point::Checked:
            return mode == "checked";
        case Trash::Point::Swapped:
            return mode == "swapped";
        case Trash::Point::ContentCopying:
            return mode == "copying";
        case Trash::Point::ContentKept:
            return mode == "kept";
        }
        return false;
    };
    copier.setTrashHook([&](Trash::Point point) {
        if (stopsAt(point)) {
            std::printf("at %s\n", mode.constData());
            std::fflush(stdout);
            for (;;)
                ::pause();
        }
    });
    QObject::connect(&copier, &FileCopier::finished, &app, &QCoreApplication::quit);
    if (mode != "list" && !mode.startsWith("reversed:")) {
        copier.start({{QFile::decodeName(argv[2]), QFile::decodeName(argv[3])}});
        return app.exec();
    }
    QList<CopyPair> pairs;
    const QDir sources(QFile::decodeName(argv[2]));
    for (const QString& name : sources.entryList(QDir::Files, QDir::Name))
        pairs.append({sources.filePath(name), QFile::decodeName(argv[3]) + '/' + name});
    if (mode.startsWith("reversed:")) {
        std::reverse(pairs.begin(), pairs.end());
        std::rotate(pairs.begin(), pairs.begin() + mode.mid(9).toInt() % pairs.size(), pairs.end());
    }
    char line[16];
    if (!std::fgets(line, sizeof line, stdin))
        return 2;
    copier.start(pairs);
    app.exec();
    QSet<QString> notCopied;
    for (const CopyFailure& failure : copier.failures() + copier.skipped())
        notCopied.insert(failure.target);
    for (const CopyFailure& failure : copier.failures())
        std::printf("failed %s %s\n", QFileInfo(failure.target).fileName().toUtf8().constData(),
                    failure.reason.toUtf8().constData());
    for (const CopyPair& pair : std::as_const(pairs)) {
        if (!notCopied.contains(pair.target))
            std::printf("copied %s\n", QFileInfo(pair.target).fileName().toUtf8().constData());
    }
    return 0;
}
