/*
 * Keeps a short list of folder pairs, each held as one text, newest first and without duplicates,
 * and stores it in the user's INI settings. load replaces the list in memory, add changes memory
 * only, and save writes the whole group anew, so an added entry outlasts the run only once save is
 * called.
 */
#include "components/base/RecentPairList.h"

#include <QSettings>

namespace {

const QString kGroup = QStringLiteral("RecentPairs");
constexpr QChar kArrow(0x2192);

} // namespace

QString RecentPairList::join(const QString& target, const QString& root) {
    return target + kArrow + root;
}

std::optional<RecentPairList::FolderPair> RecentPairList::split(const QString& entry) {
    // The first arrow is the cut: "a→b" gives a and b, and a text without an arrow gives nothing.
    const qsizetype at = entry.indexOf(kArrow);
    if (at < 0)
        return std::nullopt;
    return FolderPair{entry.left(at), entry.mid(at + 1)};
}

void RecentPairList::load(const QString& appName) {
    m_entries.clear();
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, appName, appName);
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
}

void RecentPairList::save(const QString& appName) const {
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, appName, appName);
    // The old keys go first: when a list of five shrinks to three, keys 4 and 5 would otherwise
    // come back with the next load.
    settings.remove(kGroup);
    settings.beginGroup(kGroup);
    for (qsizetype i = 0; i < m_entries.size(); ++i)
        settings.setValue(QString::number(i + 1), m_entries.at(i));
    settings.endGroup();
    settings.sync();
}

void RecentPairList::add(const QString& entry) {
    if (entry.isEmpty())
        return;
    // Removing the old copy first moves a repeated entry to the front: adding b to a, b, c gives
    // b, a, c.
    m_entries.removeAll(entry);
    m_entries.prepend(entry);
    while (m_entries.size() > SlotCount)
        m_entries.removeLast();
}
