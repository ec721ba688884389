#pragma once

#include "update/copy/CopyPair.h"

#include <QList>
#include <QString>
#include <QStringList>

// The pairing of checked result rows with their namesakes in the target folder, for the copy and
// the batch files. Widget-free: the window hands over plain copies of its rows.

// A result row as the pairing sees it: the found file's full path, its name and its check mark.
struct ResultRowData {
    QString key;
    QString text;
    bool checked = false;
};

// Every pair in row order: for each checked row, each target name equal to its name under
// `sensitivity`, in target order; the target path takes the target file's own spelling. A checked
// row without a namesake forms none.
QList<CopyPair> FindPairs(const QList<ResultRowData>& rows, const QStringList& targetNames,
                          const QString& folder, Qt::CaseSensitivity sensitivity);
