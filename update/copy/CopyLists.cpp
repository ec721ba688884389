#include "update/copy/CopyLists.h"

#include "components/files/paths/FileNames.h"

QList<CopyPair> FindPairs(const QList<ResultRowData>& rows, const QStringList& targetNames,
                          const QString& folder, Qt::CaseSensitivity sensitivity) {
    // Names are namesakes as in the search: by the text they show, or by their bytes where
    // they show none.
    auto key = [sensitivity](const QString& name) {
        return FileNames::namesakeKey(name, sensitivity);
    };
    QStringList targetKeys;
    targetKeys.reserve(targetNames.size());
    for (const QString& name : targetNames)
        targetKeys.append(key(name));

    QList<CopyPair> pairs;
    for (const ResultRowData& row : rows) {
        if (!row.checked)
            continue;
        const QString rowKey = key(row.text);
        for (qsizetype j = 0; j < targetKeys.size(); ++j) {
            if (rowKey == targetKeys[j])
                pairs.append({row.key, FileNames::join(folder, targetNames[j])});
        }
    }
    return pairs;
}
