#pragma once

#include <QString>

// What copying a result row would do, told before anything is written: the notes of the list's
// "注記" column, as a pure function of the facts of the row's pair, so that every program that
// lists pairs says the same of them.
namespace RowNotes {

// How near the times of the two files must be to a whole number of hours, or to each other on a
// file system that keeps coarse times, for the clock to be the likely cause of the difference.
constexpr qint64 kSlackSeconds = 2;
// A shift of the clock by more hours than any time zone is not one.
constexpr int kMaxShiftHours = 14;
// A found time this far past the search's start is one the clock cannot have given.
constexpr qint64 kFutureSeconds = 5 * 60;

struct PairFacts {
    qint64 foundSeconds = 0;  // the found file's last-modified time
    qint64 targetSeconds = 0; // that of its namesake in the target folder
    // One of the two files is on a file system that keeps its times coarsely (FAT, exFAT, SMB).
    bool coarseTimes = false;
    qint64 searchStartSeconds = 0; // the clock when the search started
    // The row's rank (1 the newest) among `candidates` rows of one target name; fewer than two
    // candidates give no note.
    int candidateRank = 0;
    int candidates = 0;
    // The target files whose names equal the found name ignoring letter case.
    int targets = 1;
    bool sameContent = false; // the content check found the same bytes on both sides
};

// The whole hours by which `found` is later than `target`, give or take kSlackSeconds; 0 when it
// is no such shift.
int shiftHours(qint64 foundSeconds, qint64 targetSeconds);

// What the notes say of a pair, and no more: pairs alike in it have the same text, so that a
// list of many rows makes the text of each kind once.
struct Gist {
    bool sameContent = false;
    int candidateRank = 0; // with candidates, 0 unless there are two or more
    int candidates = 0;
    int shiftHours = 0;
    bool withinSlack = false; // later by no more than a coarse clock's step
    bool future = false;
    bool severalTargets = false;
    friend bool operator==(const Gist&, const Gist&) = default;
};
size_t qHash(const Gist& gist, size_t seed = 0);

Gist gist(const PairFacts& facts);
// The notes in their fixed order, joined by "、"; empty when there is none.
QString text(const Gist& gist);
inline QString text(const PairFacts& facts) {
    return text(gist(facts));
}

} // namespace RowNotes
