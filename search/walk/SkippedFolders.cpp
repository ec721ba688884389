#include "search/walk/SkippedFolders.h"

#include "components/files/paths/FileNames.h"
#include "components/files/paths/SystemErrors.h"

#include <QStringList>

#include <cerrno>

bool SkippedFolders::add(const QString& path, int error) {
    // Gone (ENOENT), no longer a folder (ENOTDIR), or a link swapped in for it (ELOOP, from
    // O_NOFOLLOW): the walk reports it but has nothing to say about reading it.
    if (error == 0 || error == ENOENT || error == ENOTDIR || error == ELOOP)
        return false;
    ++count;
    if (first.size() < kKept)
        first.push_back({path, error});
    return true;
}

void SkippedFolders::merge(const SkippedFolders& other) {
    count += other.count;
    for (const Folder& folder : other.first) {
        if (first.size() >= kKept)
            break;
        first.push_back(folder);
    }
}

QString SkippedFolders::panelText(bool stopped) const {
    const QString skipped = QStringLiteral("読めないフォルダ %1 件").arg(count);
    if (stopped)
        return count > 0 ? QStringLiteral("中止しました（%1）").arg(skipped)
                         : QStringLiteral("中止しました");
    return count > 0 ? skipped : QString();
}

QString SkippedFolders::toolTip() const {
    QStringList lines;
    for (const Folder& folder : first)
        lines << QStringLiteral("%1：%2").arg(FileNames::displayText(folder.path),
                                              SystemErrors::sentence(folder.error));
    if (count > qint64(first.size()))
        lines << QStringLiteral("ほか %1 件").arg(count - qint64(first.size()));
    return lines.join(QLatin1Char('\n'));
}
