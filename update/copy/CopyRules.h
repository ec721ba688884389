#pragma once

// The copy's rules that need no file: the two NUL-separated path lists, when a target counts as
// older, whether a time was kept, and the names of the copy's temporaries.
#include "update/copy/CopyPair.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// The paths of one NUL-separated list: each path ends with a NUL and one more NUL ends the list,
// so "a\0b\0\0" gives a and b and a lone "\0" gives none. Text after the ending NUL is not read;
// a last path without its NUL still counts.
QStringList SplitNulList(const QString& list);

// The pairs of two such lists, or an error text when they hold different numbers of paths.
struct CopyPairs {
    QList<CopyPair> pairs;
    QString error;
};
CopyPairs PairsFromLists(const QString& sources, const QString& targets);

// The two such lists of the pairs, the form the shell copy's interface takes: the n-th source goes
// to the n-th target, and with no pair each list is a single NUL.
struct NulLists {
    QString sources;
    QString targets;
};
NulLists ToNulLists(const QList<CopyPair>& pairs);

// A target "is older" when the source isNewer than it. The seconds are QDateTime's, cut toward
// zero, so before 1970 a time with a fraction counts one second later than in modifiedSeconds.
bool TargetIsOlder(const QDateTime& targetModified, const QDateTime& sourceModified);

// How finely a file system keeps modification times, in nanoseconds, by its statfs f_type: the
// FAT family (vfat/msdos, exFAT) in 2-second steps, any other at least to the second.
qint64 TimeStepOf(qint64 fsType);

// Whether a target kept its source's modification time. At a step of a second or finer the two
// agree at whole seconds; at a coarser step they differ by less than one step, since the kernel
// rounds to the step in a direction of its own.
bool TimeKept(qint64 sourceNs, qint64 targetNs, qint64 stepNs);

// The hidden temporary name beside a target, with mkstemp's six-letter tail, and whether a name
// is one of ours (left behind by a copy that was killed).
QByteArray TemporaryTemplate(const QByteArray& targetName);
bool IsCopyTemporary(const QByteArray& name);
