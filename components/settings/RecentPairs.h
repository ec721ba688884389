#pragma once

#include "components/settings/store/RecentPairList.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class QAction;

// The recent folder pairs of the File menu: the entries of a RecentPairList shown in five menu
// slots, newest first; empty slots are hidden.
class RecentPairs final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RecentPairs)

public:
    static constexpr int SlotCount = RecentPairList::SlotCount;

    explicit RecentPairs(QObject* parent = nullptr);
    ~RecentPairs() override;

    // Names the settings file and reads the stored entries.
    void SetAppName(const QString& name);
    // Registers the next menu item as a slot; the slots show the entries in registration order.
    void AddSlot(QAction* item);
    // Records an entry at the top.
    void Add(const QString& entry);
    // Stores the entries for later runs.
    void Save();

    QStringList entries() const { return m_list.entries(); }
    // The entry a slot shows (its caption without the menu's mnemonic escaping); empty for an
    // empty slot or an item that is not a slot.
    QString entryOf(const QAction* item) const;

private:
    void showEntries();

    QString m_appName;
    RecentPairList m_list;
    QList<QAction*> m_slots;
};
