#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// The pairs the window lists for a target folder and a search root, found by the same walk and
// the same matching rule, without a window: for each found file newer than a namesake in the
// target folder, one pair per namesake (as the copy pairs a checked row), sorted by the found
// path's bytes and then the target's.
namespace cli {

struct ListedPair {
    QString found;
    QString target;
    qint64 size = 0;
    qint64 modifiedNs = 0; // of the found file, nanoseconds since the epoch
    QString notes;         // the result list's notes of the found file's row
};

// The files of the target folder as its list shows them: regular files and links to one, every
// name in the lossless form of FileNames. `error`: the errno of a folder that cannot be read.
struct TargetFiles {
    QStringList names;
    int error = 0;
};
TargetFiles readTargetFolder(const QString& folder);

// The errno of a folder that cannot be opened, 0 when it can.
int unreadableFolder(const QString& folder);

// Told now and then while the walk runs: folders read and rows found so far.
using WalkProgress = std::function<void(qint64 folders, qint64 rows)>;

QList<ListedPair> findPairs(const QString& targetFolder, const QStringList& targetNames,
                            const QString& root, const WalkProgress& progress = {});

} // namespace cli
