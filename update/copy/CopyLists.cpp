#include "update/copy/CopyLists.h"

#include "components/files/paths/FileNames.h"

#include <QHash>

QList<CopyPair> FindPairs(const QList<ResultRowData>& rows, const QStringList& targetNames,
                          const QString& folder, Qt::CaseSensitivity sensitivity) {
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

    QList<CopyPair> pairs;
    for (const ResultRowData& row : rows) {
        if (!row.checked)
            continue;
        const auto found = targetsByKey.constFind(key(row.text));
        if (found == targetsByKey.constEnd())
            continue;
        for (const qsizetype j : *found)
            pairs.append({row.key, FileNames::join(folder, targetNames[j])});
    }
    return pairs;
}
