#include "update/copy/CopyLists.h"

#include "components/files/paths/FileNames.h"

QList<RowPair> FindPairs(const QList<ResultRowData>& rows, const QStringList& targetNames,
                         Qt::CaseSensitivity sensitivity) {
    // Names are namesakes as in the search: by the text they show, or by their bytes where
    // they show none.
    auto key = [sensitivity](const QString& name) {
        return FileNames::namesakeKey(name, sensitivity);
    };
    QStringList targetKeys;
    targetKeys.reserve(targetNames.size());
    for (const QString& name : targetNames)
        targetKeys.append(key(name));

    QList<RowPair> pairs;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (!rows[i].checked)
            continue;
        const QString rowKey = key(rows[i].text);
        for (qsizetype j = 0; j < targetKeys.size(); ++j) {
            if (rowKey == targetKeys[j])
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
    lists.sources += nul;
    lists.targets += nul;
    return lists;
}
