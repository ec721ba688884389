#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The recent folder pairs, free of menus: at most five entries, newest first; an entry added again
// moves to the top. An entry is the target folder, "→" (U+2192) and the search root, no spaces;
// join and split are the two directions of that one rule. Kept in the application's settings file
// under the group "RecentPairs", keys 1 to 5.
class RecentPairList final {
public:
    static constexpr int SlotCount = 5;

    struct FolderPair {
        QString target;
        QString root;

        friend bool operator==(const FolderPair&, const FolderPair&) = default;
    };

    // target + "→" + root.
    static QString join(const QString& target, const QString& root);
    // Split at the first "→": the text before it is the target folder, everything after it the
    // search root, also when a folder name holds a "→" itself. Nothing for an entry without any
    // "→" (an empty slot).
    static std::optional<FolderPair> split(const QString& entry);
    // True for an entry that names two folders, neither of them empty.
    static bool isPair(const QString& entry);

    // Reads the stored entries of the application's settings file; what is not a sound entry is
    // passed over.
    void load(const QString& appName);
    // Writes the entries back, in place of the stored ones.
    void save(const QString& appName) const;

    // Records a pair at the top; anything that is not a pair of folders is not recorded.
    void add(const QString& entry);
    const QStringList& entries() const { return m_entries; }

private:
    QStringList m_entries;
};
