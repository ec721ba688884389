/*
 * Pairs each checked row with every target name equal to its text, then writes the pairs as two
 * parallel NUL-separated lists whose entries match by position.
 */
#include "update/CopyLists.h"

#include "components/FileNames.h"

QList<RowPair> FindPairs(const QList<ResultRowData>& rows, const QStringList& targetNames,
                         Qt::CaseSensitivity sensitivity) {
    QList<RowPair> pairs;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (!rows[i].checked)
            continue;
        for (qsizetype j = 0; j < targetNames.size(); ++j) {
            if (QString::compare(rows[i].text, targetNames[j], sensitivity) == 0)
                pairs.append({i, j});
        }
    }
    return pairs;
}

CopyLists BuildCopyLists(const QList<ResultRowData>& rows, const QStringList& targetNames,
                         const QString& folder) {
    constexpr QChar nul(u'\0');
    CopyLists lists;
    for (const RowPair& pair : FindPairs(rows, targetNames, Qt::CaseInsensitive)) {
        lists.sources += rows[pair.row].key + nul;
        lists.targets += FileNames::join(folder, targetNames[pair.target]) + nul;
        ++lists.pairCount;
    }
    // Each entry already ends in a NUL, so one more closes the list; without pairs each list is
    // that single NUL.
    lists.sources += nul;
    lists.targets += nul;
    return lists;
}
