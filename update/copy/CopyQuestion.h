#pragma once

#include <QString>
#include <QStringList>

// The question the copy asks before it starts: it names the folder it will write to, the number
// of pairs and their bytes, and warns when that folder is not the one the rows were searched
// against; its details list every pair.
namespace CopyQuestion {

struct Text {
    QString message;
    QString details;          // one "SOURCE → TARGET" line per pair
    bool otherFolder = false; // the warning icon in place of the information icon
};

// `sources` and `targets` pair by position; `sizeText` tells the sum of the sources' sizes.
Text Build(const QString& folder, const QString& searchedFolder, const QStringList& sources,
           const QStringList& targets, const QString& sizeText);

} // namespace CopyQuestion
