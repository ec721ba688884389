#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The pairing of checked result rows with their namesakes in the target folder, and the two
// path lists the shell copy takes. Widget-free: the window hands over plain copies of its rows.

// A result row as the pairing sees it: the found file's full path, its name and its check mark.
struct ResultRowData {
    QString key;
    QString text;
    bool checked = false;
};

// One checked result row and one target row of the same name, by 0-based positions.
struct RowPair {
    qsizetype row = 0;
    qsizetype target = 0;

    friend bool operator==(const RowPair&, const RowPair&) = default;
};

// Every pair in row order: for each checked row, each target name equal to its name under
// `sensitivity`, in target order. A checked row without a namesake forms none.
QList<RowPair> FindPairs(const QList<ResultRowData>& rows, const QStringList& targetNames,
                         Qt::CaseSensitivity sensitivity);

// The NUL-separated lists of the shell copy: the n-th source goes to the n-th target. Each path
// ends with a NUL and one more NUL ends each list, so with no pair each list is a single NUL.
struct CopyLists {
    QString sources;
    QString targets;
    qsizetype pairCount = 0;
};

// Pairs by name ignoring letter case; the target path takes the target file's own spelling.
CopyLists BuildCopyLists(const QList<ResultRowData>& rows, const QStringList& targetNames,
                         const QString& folder);
