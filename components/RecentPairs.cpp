#include "components/RecentPairs.h"

#include <QAction>
#include <QSettings>

namespace {

const QString kGroup = QStringLiteral("RecentPairs");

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
    m_entries.clear();
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, m_appName, m_appName);
    settings.beginGroup(kGroup);
    // Keys 1 to 5, newest first. Whatever else the group holds, or a value that is not a text,
    // is passed over, so a damaged list still gives what is sound in it.
    for (int slot = 1; slot <= SlotCount; ++slot) {
        const QVariant value = settings.value(QString::number(slot));
        if (value.metaType().id() != QMetaType::QString)
            continue;
        const QString entry = value.toString();
        if (!entry.isEmpty() && !m_entries.contains(entry))
            m_entries.append(entry);
    }
    showEntries();
}

void RecentPairs::AddSlot(QAction* item) {
    if (item == nullptr || m_slots.contains(item) || m_slots.size() >= SlotCount)
        return;
    m_slots.append(item);
    showEntries();
}

void RecentPairs::Add(const QString& entry) {
    if (entry.isEmpty())
        return;
    m_entries.removeAll(entry);
    m_entries.prepend(entry);
    while (m_entries.size() > SlotCount)
        m_entries.removeLast();
    showEntries();
}

void RecentPairs::Save() {
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, m_appName, m_appName);
    settings.remove(kGroup);
    settings.beginGroup(kGroup);
    for (qsizetype i = 0; i < m_entries.size(); ++i)
        settings.setValue(QString::number(i + 1), m_entries.at(i));
    settings.endGroup();
    settings.sync();
}

QString RecentPairs::entryOf(const QAction* item) const {
    const qsizetype slot = m_slots.indexOf(item);
    if (slot < 0 || slot >= m_entries.size())
        return {};
    return m_entries.at(slot);
}

void RecentPairs::showEntries() {
    for (qsizetype i = 0; i < m_slots.size(); ++i) {
        QAction* item = m_slots.at(i);
        const bool used = i < m_entries.size();
        item->setText(used ? captionOf(m_entries.at(i)) : QString());
        item->setVisible(used);
    }
}
