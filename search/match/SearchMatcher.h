#pragma once

#include "components/base/FileTimes.h"

#include <QHash>
#include <QString>
#include <QStringList>

// The matching rule of a search, free of widgets: a found file is listed for each file of the
// target folder whose name equals the found name ignoring letter case and whose last-modified
// time is earlier than the found file's (isNewer, with times from modifiedSeconds).
//
// TargetIndex holds the target folder's names by their namesake keys (FileNames), built once per
// search, so an entry is matched by one look-up however many files the target folder has.
class TargetIndex final {
public:
    TargetIndex(const QString& folder, const QStringList& names);

    const QString& folder() const { return m_folder; }
    qsizetype size() const { return m_size; }

    // The target names equal to `name` ignoring letter case, in the order given (more than one
    // where the folder holds, say, a.txt and A.TXT); nullptr when there is none.
    const QStringList* namesakes(const QString& name) const;

    // The full path of a target file.
    QString targetPath(const QString& targetName) const;

private:
    QString m_folder;
    qsizetype m_size = 0;
    QHash<QString, QStringList> m_byFolded;
};

// CommandStateShown decides at which found entries the command state is refreshed: an entry
// refreshes it when it is clear and sets it; a file entry that is matched to the end clears it.
// The walk hands over the entries without a namesake as counts alone, in a free order that ends
// with the latest one; this is what they do to it, as if handled one by one.
struct PassedEntries {
    bool refreshes = false; // at least one of them refreshes the command state
    bool shownAfter = false;
};

constexpr PassedEntries passOver(bool shownBefore, qint64 files, qint64 folders,
                                 bool lastIsDirectory) {
    if (files + folders == 0)
        return {false, shownBefore};
    // Each entry after a file finds it clear; so does the first when it was clear before.
    const qint64 filesBeforeLast = files - (lastIsDirectory ? 0 : 1);
    return {!shownBefore || filesBeforeLast > 0, lastIsDirectory};
}
