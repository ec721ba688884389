// Copies one pair with FileCopier for a test that kills it. Prints "mid <bytes>" once the target's
// temporary holds part of the file. With "pause" the copying thread then stops there until the
// process is killed; with "run" it goes on.
#include "update/copy/FileCopier.h"

#include <QCoreApplication>
#include <QFile>

#include <atomic>
#include <cstdio>
#include <cstring>

#include <unistd.h>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 4)
        return 2;
    const bool pauseMidFile = std::strcmp(argv[1], "pause") == 0;
    std::atomic_bool told = false;
    FileCopier copier;
    // No context object: the call comes on the copying thread, between two chunks of the file.
    QObject::connect(&copier, &FileCopier::progress, [&](int, int, qint64 done, qint64 total) {
        if (done <= 0 || done >= total || told.exchange(true))
            return;
        std::printf("mid %lld\n", static_cast<long long>(done));
        std::fflush(stdout);
        while (pauseMidFile)
            ::pause();
    });
    QObject::connect(&copier, &FileCopier::finished, &app, &QCoreApplication::quit);
    copier.start({{QFile::decodeName(argv[2]), QFile::decodeName(argv[3])}});
    return app.exec();
}
