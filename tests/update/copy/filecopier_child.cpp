// Copies one pair with FileCopier for a test that kills it. With "pause" or "run" it prints
// "mid <bytes>" once the target's temporary holds part of the file; "pause" then stops the copying
// thread there until the process is killed, "run" goes on. With "info", "checked", "swapped" or
// "kept" it prints "at <point>" and stops at that point of the replace (see Trash::Point).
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
    copier.start({{QFile::decodeName(argv[2]), QFile::decodeName(argv[3])}});
    return app.exec();
}
