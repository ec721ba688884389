/*
 * Puts the confirmation together from values handed in, folder and file names passing through
 * FileNames::displayText, and leaves showing it to the caller.
 */
#include "update/copy/CopyQuestion.h"

#include "components/files/paths/FileNames.h"

namespace CopyQuestion {

Text Build(const QString& folder, const QString& searchedFolder, const QStringList& sources,
           const QStringList& targets, const QString& sizeText) {
    Text text;
    text.otherFolder = folder != searchedFolder;
    QStringList lines = {QStringLiteral("コピーを開始します"),
                         QStringLiteral("コピー先: ") + FileNames::displayText(folder),
                         QStringLiteral("%1 件、合計 %2").arg(sources.size()).arg(sizeText)};
    // The paths are compared as plain strings, so "/data" and "/data/" count as two folders.
    if (text.otherFolder)
        lines.append(QStringLiteral("検索した比較対象 (%1) と違うフォルダです。")
                         .arg(FileNames::displayText(searchedFolder)));
    text.message = lines.join(QLatin1Char('\n'));
    QStringList pairs;
    // Stops at the shorter list, while the count in the message is that of the sources.
    for (qsizetype i = 0; i < sources.size() && i < targets.size(); ++i)
        pairs.append(FileNames::displayText(sources[i]) + QStringLiteral(" → ") +
                     FileNames::displayText(targets[i]));
    text.details = pairs.join(QLatin1Char('\n'));
    return text;
}

} // namespace CopyQuestion
