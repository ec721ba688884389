/*
 * Keeps a row of menu items in step with a stored list: loading, adding an entry and registering
 * an item each end in showEntries, which gives item i the entry i. Changes stay in memory until
 * Save, which writes under the name last given to SetAppName.
 */
#include "components/settings/RecentPairs.h"

#include <QAction>

namespace {

// A menu caption takes "&" as the mnemonic mark; doubled, it shows as itself.
QString captionOf(const QString& entry) {
    QString caption = entry;
    caption.replace(QLatin1Char('&'), QLatin1String("&&"));
    return caption;
}

} // namespace

RecentPairs::RecentPairs(QObject* parent)
    : QObject(parent) {}

RecentPairs::~RecentPairs() = default;

void RecentPairs::SetAppName(const QString& name) {
    m_appName = name;
    m_list.load(m_appName);
    showEntries();
}

void RecentPairs::AddSlot(QAction* item) {
    // A repeated item would take up two positions, and one past SlotCount could never have an
    // entry.
    if (item == nullptr || m_slots.contains(item) || m_slots.size() >= SlotCount)
        return;
    m_slots.append(item);
    showEntries();
}

void RecentPairs::Add(const QString& entry) {
    m_list.add(entry);
    showEntries();
}

void RecentPairs::Save() {
    m_list.save(m_appName);
}

QString RecentPairs::entryOf(const QAction* item) const {
    // Found by position, since a caption differs from its entry: "A&B" is shown as "A&&B".
    const qsizetype slot = m_slots.indexOf(item);
    if (slot < 0 || slot >= m_list.entries().size())
        return {};
    return m_list.entries().at(slot);
}

void RecentPairs::showEntries() {
    const QStringList& entries = m_list.entries();
    for (qsizetype i = 0; i < m_slots.size(); ++i) {
        QAction* item = m_slots.at(i);
        const bool used = i < entries.size();
        item->setText(used ? captionOf(entries.at(i)) : QString());
        item->setVisible(used);
    }
}
