#pragma once

#include "components/files/paths/FileTimes.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>

#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace walk {
class NameScreen;
struct Facts;
} // namespace walk

// The matching rule of a search, free of widgets: a found file is listed for each file of the
// target folder whose name equals the found name ignoring letter case and whose last-modified
// time is earlier than the found file's (isNewer, with times from modifiedSeconds).
//
// TargetIndex holds the target folder's names by their namesake keys (FileNames), built once for
// a target list, so an entry is matched by one look-up however many files the target folder has.
// The keys and their numbers are those of the walk's screen of these names, which it hands out.
// Each target file's time is read once per search: threads of the index read them all as the
// search starts, each into its own slot, where the index's thread sees it at once; a namesake
// needed before a thread came to it is read on the spot, and the reading done first counts.
class TargetIndex final {
public:
    TargetIndex(const QString& folder, const QStringList& names);
    ~TargetIndex();
    Q_DISABLE_COPY_MOVE(TargetIndex)

    const QString& folder() const { return m_folder; }
    const QStringList& names() const { return m_names; }
    qsizetype size() const { return m_names.size(); }

    // The target names equal to one name ignoring letter case, in the order given (more than one
    // where the folder holds, say, a.txt and A.TXT).
    class Namesakes final {
    public:
        const QStringList& names() const { return m_names; }

    private:
        friend class TargetIndex;
        QStringList m_names;
        QList<qsizetype> m_positions; // of the names in the index's list
        qsizetype m_first = -1;       // the first of them, at hand without a look elsewhere
    };
    // nullptr when `name` has no namesake.
    const Namesakes* find(const QString& name) const;
    // The namesakes of key number `number`; nullptr when there is no such number.
    const Namesakes* group(int number) const;
    // The number of a group that find or group gave.
    int numberOf(const Namesakes* group) const {
        return group == nullptr ? -1 : int(group - m_groups.data());
    }
    // The screen that raises the namesakes of these names in a walk, numbered as group takes them.
    const std::shared_ptr<const walk::NameScreen>& screen() const { return m_screen; }
    const QStringList* namesakes(const QString& name) const;

    // The full path of a target file.
    QString targetPath(const QString& targetName) const;

    // From here on, times are read anew.
    void beginSearch();
    // The last-modified time (modifiedSeconds) of namesake i as read in this search; nothing when
    // it could not be read then. Without beginSearch, read when first asked for.
    std::optional<qint64> modifiedOf(const Namesakes& namesakes, qsizetype i) const;
    // Every time of this search is known here, handed over or read on the spot.
    bool allTimesKnown() const;

private:
    // The time now held for name i, or the one read now when none is.
    qint64 timeOf(size_t i) const;

    QString m_folder;
    QStringList m_names;
    std::vector<Namesakes> m_groups;
    std::shared_ptr<const walk::NameScreen> m_screen;
    // This search's times, one per target name, as read here or by the reader.
    std::unique_ptr<std::atomic<qint64>[]> m_times;
    std::vector<std::jthread> m_readers; // last, so they have ended before the times go
};

// The rule for one file the walk found: it is listed when it is newer than one of its namesakes,
// taken in order up to the first whose time cannot be read. Then its details (the walk's, or read
// now), its namesakes and the time of the first one it is newer than; nothing when it is not
// listed or cannot be examined.
struct ListedFound {
    FileDetails details;
    const TargetIndex::Namesakes* namesakes = nullptr;
    qint64 targetSeconds = 0;
};
std::optional<ListedFound> ListedFile(const TargetIndex& targets, const QString& folder,
                                      const QString& name, const walk::Facts& facts);
