/*
 * Reduces the facts of a pair to a Gist, then words it. Facts that lead to no note are levelled
 * out in gist, so that pairs with the same notes compare equal and can share one text.
 */
#include "search/match/RowNotes.h"

#include <QHashFunctions>
#include <QStringList>

namespace RowNotes {

int shiftHours(qint64 foundSeconds, qint64 targetSeconds) {
    const qint64 later = foundSeconds - targetSeconds;
    // Rounds to the nearest hour: 3599 seconds gives 1 with off at -1, which counts as a shift,
    // while 3603 also gives 1 but is 3 off and returns 0.
    const qint64 hours = (later + 1800) / 3600;
    if (hours < 1 || hours > kMaxShiftHours)
        return 0;
    const qint64 off = later - hours * 3600;
    return off >= -kSlackSeconds && off <= kSlackSeconds ? int(hours) : 0;
}

size_t qHash(const Gist& gist, size_t seed) {
    return qHashMulti(seed, gist.sameContent, gist.candidateRank, gist.candidates, gist.shiftHours,
                      gist.withinSlack, gist.future, gist.severalTargets);
}

Gist gist(const PairFacts& facts) {
    Gist g;
    g.sameContent = facts.sameContent;
    // A lone candidate keeps both fields at 0, or its rank would set apart pairs whose text is the
    // same.
    if (facts.candidates >= 2) {
        g.candidateRank = facts.candidateRank;
        g.candidates = facts.candidates;
    }
    g.shiftHours = shiftHours(facts.foundSeconds, facts.targetSeconds);
    const qint64 later = facts.foundSeconds - facts.targetSeconds;
    // Only 1 or 2 seconds later qualifies, so this never coincides with an hour shift.
    g.withinSlack = facts.coarseTimes && later > 0 && later <= kSlackSeconds;
    g.future = facts.foundSeconds - facts.searchStartSeconds > kFutureSeconds;
    g.severalTargets = facts.targets >= 2;
    return g;
}

QString text(const Gist& g) {
    QStringList notes;
    if (g.sameContent)
        notes.append(QStringLiteral("内容が同じ"));
    if (g.candidates >= 2)
        notes.append(QStringLiteral("候補 %1/%2").arg(g.candidateRank).arg(g.candidates));
    if (g.shiftHours > 0)
        notes.append(QStringLiteral("%1時間差").arg(g.shiftHours));
    if (g.withinSlack)
        notes.append(QStringLiteral("2秒以内"));
    if (g.future)
        notes.append(QStringLiteral("未来の日時"));
    if (g.severalTargets)
        notes.append(QStringLiteral("同名の比較対象が複数"));
    return notes.join(QStringLiteral("、"));
}

} // namespace RowNotes
