/*
 * Works on strings, bytes and numbers alone, with no state kept between calls. SplitNulList undoes
 * ToNulLists for non-empty paths, and PairsFromLists refuses two lists of unequal length as a
 * whole. TimeStepOf gives the step that TimeKept compares by. TemporaryTemplate and
 * IsCopyTemporary share the mark and the tail length, so changing either leaves older temporaries
 * unrecognized.
 */
#include "update/copy/CopyRules.h"

#include "components/files/paths/FileTimes.h"

#include <climits>

namespace {

const QByteArray TemporaryMark = QByteArrayLiteral(".zelvo-");
constexpr int TemporaryTail = 6;

constexpr qint64 NsPerSecond = 1000000000;
constexpr qint64 MsdosMagic = 0x4d44;
constexpr qint64 ExfatMagic = 0x2011BAB0;

} // namespace

QStringList SplitNulList(const QString& list) {
    QStringList paths;
    qsizetype from = 0;
    while (from < list.size()) {
        qsizetype end = list.indexOf(QChar(u'\0'), from);
        if (end < 0)
            end = list.size();
        if (end == from)
            break;
        paths.append(list.mid(from, end - from));
        from = end + 1;
    }
    return paths;
}

CopyPairs PairsFromLists(const QString& sources, const QString& targets) {
    const QStringList from = SplitNulList(sources);
    const QStringList to = SplitNulList(targets);
    CopyPairs result;
    if (from.size() != to.size()) {
        result.error =
            QStringLiteral("コピー元 %1 件とコピー先 %2 件の数が合わないため、コピーしませんでした")
                .arg(from.size())
                .arg(to.size());
        return result;
    }
    for (qsizetype i = 0; i < from.size(); ++i)
        result.pairs.append({from[i], to[i]});
    return result;
}

NulLists ToNulLists(const QList<CopyPair>& pairs) {
    constexpr QChar nul(u'\0');
    NulLists lists;
    for (const CopyPair& pair : pairs) {
        // An empty path would add a bare NUL, which SplitNulList takes for the list's end.
        lists.sources += pair.source + nul;
        lists.targets += pair.target + nul;
    }
    lists.sources += nul;
    lists.targets += nul;
    return lists;
}

bool TargetIsOlder(const QDateTime& targetModified, const QDateTime& sourceModified) {
    return isNewer(sourceModified.toSecsSinceEpoch(), targetModified.toSecsSinceEpoch());
}

qint64 TimeStepOf(qint64 fsType) {
    return fsType == MsdosMagic || fsType == ExfatMagic ? 2 * NsPerSecond : NsPerSecond;
}

bool TimeKept(qint64 sourceNs, qint64 targetNs, qint64 stepNs) {
    if (stepNs <= NsPerSecond) {
        // Whole seconds, counted down also before 1970.
        const auto seconds = [](qint64 ns) {
            // Division cuts toward zero: -1 ns would give second 0, and the correction makes it
            // -1.
            return ns / NsPerSecond - (ns % NsPerSecond < 0 ? 1 : 0);
        };
        return seconds(sourceNs) == seconds(targetNs);
    }
    // At a 2-second step a source at 5 s matches a target at 4 s or 6 s, but not at 7 s.
    return qAbs(sourceNs - targetNs) < stepNs;
}

QByteArray TemporaryTemplate(const QByteArray& targetName) {
    // Counted in bytes: with a NAME_MAX of 255 the target's name keeps 241, so the whole name
    // still fits.
    const qsizetype room = NAME_MAX - 1 - TemporaryMark.size() - TemporaryTail;
    return '.' + targetName.left(room) + TemporaryMark + QByteArray(TemporaryTail, 'X');
}

bool IsCopyTemporary(const QByteArray& name) {
    // Found from the end, since the target's own name may hold the mark too. At least 2 leaves
    // room for the dot and one byte of name: ".a.zelvo-Ab12Cd" gives exactly 2.
    const qsizetype markAt = name.size() - TemporaryTail - TemporaryMark.size();
    if (!name.startsWith('.') || markAt < 2 ||
        name.mid(markAt, TemporaryMark.size()) != TemporaryMark)
        return false;
    for (const char c : name.right(TemporaryTail)) {
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    }
    return true;
}
