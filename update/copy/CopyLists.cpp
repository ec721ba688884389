#include "update/copy/CopyLists.h"

#include "components/files/paths/FileNames.h"

#include <QHash>

QList<RowPair> FindPairs(const QList<ResultRowData>& rows, const QStringList& targetNames,
                         Qt::CaseSensitivity sensitivity) {
    // Names are namesakes as in the search: by the text they show, or by their bytes where
    // they show none.
    auto key = [sensitivity](const QString& name) {
        return FileNames::namesakeKey(name, sensitivity);
    };
    // By key, so a long list of rows is paired in one look-up each, not a pass over the targets.
    QHash<QString, QList<qsizetype>> targetsByKey;
    targetsByKey.reserve(targetNames.size());
    for (qsizetype j = 0; j < targetNames.size(); ++j)
        targetsByKey[key(targetNames[j])].append(j);

    QList<RowPair> pairs;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (!rows[i].checked)
            continue;
        const auto found = targetsByKey.constFind(key(rows[i].text));
        if (found == targetsByKey.constEnd())
            continue;
        for (const qsizetype j : *found)
            pairs.append({i, j});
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
    lists.sources += nul;
    lists.targets += nul;
    return lists;
}
