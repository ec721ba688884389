// zelvo-cli copy: the listed pairs through the window's copy engine, where the window would ask
// a question answered by the options alone.
#include "cli/CliCommands.h"
#include "cli/CliList.h"
#include "cli/CliOutput.h"
#include "cli/SignalStop.h"
#include "components/files/paths/FileNames.h"
#include "update/copy/CopyRules.h"
#include "update/copy/FileCopier.h"

#include <QEventLoop>
#include <QHash>

#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cli {

namespace {

// The outcome of one pair as printLine shows it. runCopy compares `status` with "failed" and
// "stopped" to choose the exit status, so those spellings must agree with copyPairs.
struct PairLine {
    QByteArray status; // copied, skipped, failed, stopped; copy for a dry run
    QString reason;
};

// read may return fewer bytes than asked, hence the loop. An error or an early end of file gives
// false, which sameContent takes as a difference.
bool readAll(int fd, char* into, qsizetype size) {
    while (size > 0) {
        const ssize_t got = ::read(fd, into, size_t(size));
        if (got <= 0)
            return false;
        into += got;
        size -= got;
    }
    return true;
}

// A missing or unreadable file, or one that isn't regular, counts as different, so --skip-same
// leaves a pair out only when both files were read to the end and matched.
bool sameContent(const QString& a, const QString& b) {
    struct stat stA {};
    struct stat stB {};
    const int fdA = ::open(FileNames::toBytes(a).constData(), O_RDONLY | O_CLOEXEC);
    const int fdB = ::open(FileNames::toBytes(b).constData(), O_RDONLY | O_CLOEXEC);
    // The size check spares reading files that can't match. Two empty files pass it and are the
    // same without a read.
    bool same = fdA >= 0 && fdB >= 0 && ::fstat(fdA, &stA) == 0 && ::fstat(fdB, &stB) == 0 &&
                S_ISREG(stA.st_mode) && S_ISREG(stB.st_mode) && stA.st_size == stB.st_size;
    constexpr qsizetype chunk = 1 << 20;
    QByteArray bufA(chunk, Qt::Uninitialized);
    QByteArray bufB(chunk, Qt::Uninitialized);
    // `left` may end below zero: 2,621,440 bytes are compared as 1,048,576, 1,048,576 and 524,288,
    // and the last step leaves -524,288.
    for (qint64 left = same ? stA.st_size : 0; same && left > 0; left -= chunk) {
        const qsizetype n = qsizetype(std::min<qint64>(left, chunk));
        same = readAll(fdA, bufA.data(), n) && readAll(fdB, bufB.data(), n) &&
               std::memcmp(bufA.constData(), bufB.constData(), size_t(n)) == 0;
    }
    if (fdA >= 0)
        ::close(fdA);
    if (fdB >= 0)
        ::close(fdB);
    return same;
}

// The choices the options make before anything is copied: the pairs left out, with why.
QHash<int, QString> leftOutByOptions(const Args& args, const QList<ListedPair>& pairs) {
    QHash<int, QString> leftOut;
    if (args.newestOnly) {
        QHash<QByteArray, int> newest;
        for (int i = 0; i < pairs.size(); ++i) {
            const QByteArray target = FileNames::toBytes(pairs[i].target);
            const auto it = newest.constFind(target);
            // A strict comparison, so the first of equal times stays: for one target with times 5,
            // 9 and 9, the second pair is kept and the other two are left out.
            if (it == newest.constEnd() || pairs[i].modifiedNs > pairs[*it].modifiedNs)
                newest.insert(target, i);
        }
        for (int i = 0; i < pairs.size(); ++i) {
            if (newest.value(FileNames::toBytes(pairs[i].target)) != i)
                leftOut.insert(i, QStringLiteral("同じコピー先により新しいコピー元があります"));
        }
    }
    // Runs after --newest-only on what it kept. If the newest source equals the target, the older
    // ones remain left out and that target gets no copy at all.
    if (args.skipSame) {
        for (int i = 0; i < pairs.size(); ++i) {
            if (!leftOut.contains(i) && sameContent(pairs[i].found, pairs[i].target))
                leftOut.insert(i, QStringLiteral("内容が同じです"));
        }
    }
    return leftOut;
}

// What the engine would ask about: a target that exists and is not older.
QString dryRunReason(const Args& args, const ListedPair& pair) {
    struct stat st {};
    if (args.replaceNewer || ::stat(FileNames::toBytes(pair.target).constData(), &st) != 0)
        return {};
    // Nanoseconds become milliseconds, 1,500,000,000 giving 1,500, while the target's time is
    // taken in whole seconds.
    const QDateTime source = QDateTime::fromMSecsSinceEpoch(pair.modifiedNs / 1'000'000);
    if (TargetIsOlder(QDateTime::fromSecsSinceEpoch(st.st_mtime), source))
        return {};
    return QStringLiteral("コピー先がコピー元より新しいか同じ日時のため、置き換えません"
                          "でした");
}

QList<PairLine> copyPairs(const Args& args, const QList<CopyPair>& pairs) {
    // Each pair counts as stopped until a signal or the lists read at the end say otherwise, so
    // those a cancelled copy never reached need no handling of their own.
    QList<PairLine> lines(pairs.size(), PairLine{"stopped", QStringLiteral("中断しました")});
    FileCopier copier;
    QEventLoop loop;
    // Both questions are answered inside the handler from the options, so the command never waits
    // for input.
    QObject::connect(&copier, &FileCopier::replaceQuestion, &loop, [&](const ReplaceQuestion&) {
        copier.answerReplace(args.replaceNewer ? ReplaceAnswer::Yes : ReplaceAnswer::No);
    });
    QObject::connect(&copier, &FileCopier::trashQuestion, &loop,
                     [&](const QStringList&) { copier.answerTrash(args.noTrash); });
    QObject::connect(&copier, &FileCopier::fileCopied, &loop, [&](int index) {
        // `index` is a place in `pairs`, the list given to start, not in the full listing; runCopy
        // maps it back.
        lines[index] = {"copied", QString()};
    });
    QObject::connect(&copier, &FileCopier::fileTimeSet, &loop, [&](int index) {
        lines[index] = {"time-set", QString()};
    });
    QObject::connect(&copier, &FileCopier::progress, &loop,
                     [](int files, int total, qint64 bytes, qint64 bytesTotal) {
                         printProgress(QStringLiteral("%1/%2 ファイル、%3/%4 バイト")
                                           .arg(files)
                                           .arg(total)
                                           .arg(bytes)
                                           .arg(bytesTotal));
                     });
    QObject::connect(&copier, &FileCopier::finished, &loop, &QEventLoop::quit);
    // Declared after the copier it refers to, so it is destroyed first and can't call cancel on a
    // copier that is gone.
    SignalStop stop([&copier] { copier.cancel(); });
    copier.start(pairs);
    loop.exec();
    printProgress(QString());

    // Failures and skips come with paths instead of an index, so they are matched by source and
    // target. They overwrite what the signals noted, and a pair in both lists ends as skipped.
    QHash<QPair<QString, QString>, PairLine> ended;
    for (const CopyFailure& failure : copier.failures())
        ended.insert({failure.source, failure.target}, {"failed", failure.reason});
    for (const CopyFailure& skipped : copier.skipped())
        ended.insert({skipped.source, skipped.target}, {"skipped", skipped.reason});
    for (qsizetype i = 0; i < pairs.size(); ++i) {
        const auto it = ended.constFind({pairs[i].source, pairs[i].target});
        if (it != ended.constEnd())
            lines[i] = *it;
    }
    return lines;
}

void printLine(const PairLine& line, const ListedPair& pair) {
    QByteArray text = line.status + '\t' + pathBytes(pair.found) + '\t' + pathBytes(pair.target);
    // The third tab appears only with a reason, so a line has three or four fields.
    if (!line.reason.isEmpty())
        text += '\t' + line.reason.toUtf8();
    text += '\n';
    std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
}

} // namespace

int runCopy(const Args& args) {
    QList<ListedPair> listed;
    if (!listPairs(args, listed))
        return 2;
    // Worked out for a dry run too, so its output shows the pairs these options leave out.
    const QHash<int, QString> leftOut = leftOutByOptions(args, listed);
    QList<PairLine> lines(listed.size());
    QList<CopyPair> toCopy;
    QList<int> copyIndex;
    for (int i = 0; i < listed.size(); ++i) {
        if (leftOut.contains(i)) {
            lines[i] = {"skipped", leftOut.value(i)};
        } else if (args.dryRun) {
            const QString reason = dryRunReason(args, listed[i]);
            lines[i] = reason.isEmpty() ? PairLine{"copy", QString()} : PairLine{"skipped", reason};
        } else {
            // `copyIndex` grows in step with `toCopy`. With four rows and row 1 left out it holds
            // 0, 2, 3, so the second copied result goes back to row 2.
            toCopy.append({listed[i].found, listed[i].target});
            copyIndex.append(i);
        }
    }
    // A dry run adds nothing to `toCopy`, so the copier isn't even created.
    if (!toCopy.isEmpty()) {
        const QList<PairLine> copied = copyPairs(args, toCopy);
        for (qsizetype k = 0; k < copied.size(); ++k)
            lines[copyIndex[k]] = copied[k];
    }
    bool failed = false;
    // Printed after the whole copy and in the order of the listing, so left out and copied pairs
    // stand in their places. An empty listing prints nothing and returns 0.
    for (int i = 0; i < listed.size(); ++i) {
        printLine(lines[i], listed[i]);
        failed = failed || lines[i].status == "failed" || lines[i].status == "stopped";
    }
    std::fflush(stdout);
    return failed ? 1 : 0;
}

} // namespace cli
