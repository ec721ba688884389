#include "search/match/RowNotes.h"

#include <QStringList>

namespace RowNotes {

int shiftHours(qint64 foundSeconds, qint64 targetSeconds) {
    const qint64 later = foundSeconds - targetSeconds;
    const qint64 hours = (later + 1800) / 3600;
    if (hours < 1 || hours > kMaxShiftHours)
        return 0;
    const qint64 off = later - hours * 3600;
    return off >= -kSlackSeconds && off <= kSlackSeconds ? int(hours) : 0;
}

QString text(const PairFacts& facts) {
    QStringList notes;
    if (facts.sameContent)
        notes.append(QStringLiteral("内容が同じ"));
    if (facts.candidates >= 2)
        notes.append(QStringLiteral("候補 %1/%2").arg(facts.candidateRank).arg(facts.candidates));
    if (const int hours = shiftHours(facts.foundSeconds, facts.targetSeconds); hours > 0)
        notes.append(QStringLiteral("%1時間差").arg(hours));
    const qint64 later = facts.foundSeconds - facts.targetSeconds;
    if (facts.coarseTimes && later > 0 && later <= kSlackSeconds)
        notes.append(QStringLiteral("2秒以内"));
    if (facts.foundSeconds - facts.searchStartSeconds > kFutureSeconds)
        notes.append(QStringLiteral("未来の日時"));
    if (facts.targets >= 2)
        notes.append(QStringLiteral("同名の比較対象が複数"));
    return notes.join(QStringLiteral("、"));
}

} // namespace RowNotes
