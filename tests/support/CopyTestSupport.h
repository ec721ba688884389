#pragma once

// Pieces the copy tests share: files made with chosen content, permission bits and times (to the
// nanosecond), what a file holds, the temporaries a copy leaves, the copy engine run headless to
// its end, and a tmpfs or an ext4 image mounted over a test folder.
#include "update/copy/FileCopier.h"

#include <QByteArray>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTimer>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace CopyTestSupport {

inline constexpr time_t Base = 1714557600; // 2024-05-01 10:00:00 UTC

inline QByteArray enc(const QString& path) {
    return QFile::encodeName(path);
}

// A file with that content, permission bits and modification time (seconds and nanoseconds).
inline QString makeFile(const QString& path, const QByteArray& content, time_t seconds,
                        long nanoseconds = 0, mode_t mode = 0644) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(content);
    file.close();
    EXPECT_EQ(::chmod(enc(path).constData(), mode), 0);
    const struct timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
    EXPECT_EQ(::utimensat(AT_FDCWD, enc(path).constData(), times, 0), 0);
    return path;
}

inline QByteArray contentOf(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "<unreadable>";
    return file.readAll();
}

inline struct stat statOf(const QString& path) {
    struct stat st {};
    EXPECT_EQ(::stat(enc(path).constData(), &st), 0) << path.toStdString();
    return st;
}

inline QByteArray randomBytes(qsizetype size) {
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(42);
    generator.fillRange(reinterpret_cast<quint32*>(bytes.data()), size / 4);
    return bytes;
}

// Entries of a folder that are temporaries of an unfinished copy.
inline QStringList temporariesIn(const QString& dir) {
    QStringList found;
    const QStringList names = QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        if (IsCopyTemporary(enc(name)))
            found.append(name);
    }
    return found;
}

// The home trash of the tests (their data folder is a temporary one).
inline QString homeTrash() {
    return qEnvironmentVariable("XDG_DATA_HOME") + "/Trash";
}

// The names of a trash's entries (its files/).
inline QStringList trashEntries(const QString& trash) {
    return QDir(trash + "/files").entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

inline QByteArray trashInfo(const QString& trash, const QString& name) {
    return contentOf(trash + "/info/" + name + ".trashinfo");
}

// What a trash holds that is not a whole entry: a .trashinfo without its file, a file without its
// .trashinfo, and anything else in info/.
inline QStringList halfEntries(const QString& trash) {
    QStringList half;
    const QStringList files = trashEntries(trash);
    const QStringList infos =
        QDir(trash + "/info").entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString& info : infos) {
        if (!info.endsWith(".trashinfo") || !files.contains(info.chopped(10)))
            half.append("info/" + info);
    }
    for (const QString& file : files) {
        if (!infos.contains(file + ".trashinfo"))
            half.append("files/" + file);
    }
    return half;
}

struct CopyRun {
    CopyReport report;
    QList<CopyFailure> failures;
    QList<ReplaceQuestion> questions;
    int copied = 0;
    int skipped = 0;
    bool allCopied = false;
    bool allDone = false;
    bool cancelled = false;
    int filesDone = -1;
    int filesTotal = -1;
    qint64 bytesDone = -1;
    qint64 bytesTotal = -1;
};

// Runs the engine headless to the end. Each replace question takes the next answer; `prepare`
// may connect more before the start.
inline CopyRun runCopy(const QList<CopyPair>& pairs, QList<ReplaceAnswer> answers = {},
                       const std::function<void(FileCopier&)>& prepare = {}) {
    CopyRun run;
    FileCopier copier;
    QObject::connect(
        &copier, &FileCopier::replaceQuestion, &copier, [&](const ReplaceQuestion& question) {
            run.questions.append(question);
            if (answers.isEmpty()) {
                ADD_FAILURE() << "unexpected question for " << question.target.toStdString();
                copier.answerReplace(ReplaceAnswer::Cancel);
                return;
            }
            copier.answerReplace(answers.takeFirst());
        });
    QObject::connect(&copier, &FileCopier::progress, &copier,
                     [&](int filesDone, int filesTotal, qint64 bytesDone, qint64 bytesTotal) {
                         run.filesDone = filesDone;
                         run.filesTotal = filesTotal;
                         run.bytesDone = bytesDone;
                         run.bytesTotal = bytesTotal;
                     });
    if (prepare)
        prepare(copier);
    QEventLoop loop;
    QObject::connect(&copier, &FileCopier::finished, &loop, &QEventLoop::quit);
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &loop, [&] {
        ADD_FAILURE() << "the copy did not finish";
        loop.quit();
    });
    copier.start(pairs);
    guard.start(120000);
    loop.exec();
    EXPECT_FALSE(copier.isRunning());
    run.report = copier.report();
    run.failures = copier.failures();
    run.copied = copier.copiedCount();
    run.skipped = copier.skippedCount();
    run.allDone = copier.allDone();
    run.allCopied = copier.allCopied();
    run.cancelled = copier.wasCancelled();
    EXPECT_TRUE(answers.isEmpty()) << answers.size() << " answers left over";
    return run;
}

// A tmpfs over a folder of the test, gone with the object. Mounting needs root (CAP_SYS_ADMIN).
class TmpfsMount final {
public:
    TmpfsMount(const QString& dir, const char* options)
        : m_dir(enc(dir)) {
        QDir().mkpath(dir);
        if (::mount("tmpfs", m_dir.constData(), "tmpfs", 0, options) == 0)
            m_mounted = true;
        else
            m_error = errno;
    }
    ~TmpfsMount() {
        if (m_mounted)
            ::umount2(m_dir.constData(), MNT_DETACH);
    }
    TmpfsMount(const TmpfsMount&) = delete;
    TmpfsMount& operator=(const TmpfsMount&) = delete;

    bool mounted() const { return m_mounted; }
    std::string why() const {
        return "cannot mount a tmpfs here (needs root with CAP_SYS_ADMIN): " +
               std::string(std::strerror(m_error));
    }
    bool makeReadOnly() const {
        return ::mount(nullptr, m_dir.constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }

private:
    QByteArray m_dir;
    bool m_mounted = false;
    int m_error = 0;
};

// An ext4 image mounted by fuse2fs over a test folder, gone with the object. With inodes of 128
// bytes it keeps times to the second only.
class FuseMount final {
public:
    FuseMount(const QString& image, const QString& dir, int inodeBytes = 256) {
        QDir().mkpath(dir);
        if (QStandardPaths::findExecutable("fuse2fs").isEmpty()) {
            m_why = "fuse2fs (Debian package fuse2fs) is missing";
            return;
        }
        {
            QFile file(image);
            if (!file.open(QIODevice::WriteOnly) || !file.resize(32 << 20)) {
                m_why = "cannot make the image";
                return;
            }
        }
        if (!run("mkfs.ext4", {image, "-q", "-F", "-I", QString::number(inodeBytes)}) ||
            !run("fuse2fs", {image, dir, "-o", "fakeroot"}))
            return;
        m_dir = enc(dir);
    }
    ~FuseMount() {
        if (!m_dir.isEmpty())
            ::umount2(m_dir.constData(), MNT_DETACH);
    }
    FuseMount(const FuseMount&) = delete;
    FuseMount& operator=(const FuseMount&) = delete;

    bool mounted() const { return !m_dir.isEmpty(); }
    const std::string& why() const { return m_why; }

private:
    // The driver stays behind as a daemon with the output it was given: a pipe closed under it
    // would end it at its first message, so the output goes to a file.
    bool run(const QString& program, const QStringList& arguments) {
        const QString output = arguments.first() + ".out";
        QProcess process;
        process.setStandardOutputFile(output);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(program, arguments);
        if (process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit &&
            process.exitCode() == 0)
            return true;
        m_why = "cannot run " + program.toStdString() +
                " here (needs root and /dev/fuse): " + contentOf(output).trimmed().toStdString();
        return false;
    }

    QByteArray m_dir;
    std::string m_why;
};

} // namespace CopyTestSupport
