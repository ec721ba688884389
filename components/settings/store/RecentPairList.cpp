#include "components/settings/store/RecentPairList.h"

#include "components/settings/store/SettingsFile.h"

namespace {

const QString kGroup = QStringLiteral("RecentPairs");
constexpr QChar kArrow(0x2192);

} // namespace

QString RecentPairList::join(const QString& target, const QString& root) {
    return target + kArrow + root;
}

std::optional<RecentPairList::FolderPair> RecentPairList::split(const QString& entry) {
    const qsizetype at = entry.indexOf(kArrow);
    if (at < 0)
        return std::nullopt;
    return FolderPair{entry.left(at), entry.mid(at + 1)};
}

bool RecentPairList::isPair(const QString& entry) {
    const std::optional<FolderPair> pair = split(entry);
    return pair && !pair->target.isEmpty() && !pair->root.isEmpty();
}

void RecentPairList::load(const QString& appName) {
    m_entries.clear();
    const auto file = SettingsFile::open(SettingsFile::pathFor(appName, true));
    // Keys 1 to 5, newest first. Whatever else the group holds, or a value that is not a pair of
    // folders, is passed over, so a damaged list still gives what is sound in it.
    for (int slot = 1; slot <= SlotCount; ++slot) {
        const std::optional<QString> entry =
            SettingsFile::textOf(file->value(kGroup + u'/' + QString::number(slot)));
        if (entry && isPair(*entry) && !m_entries.contains(*entry))
            m_entries.append(*entry);
    }
}

void RecentPairList::save(const QString& appName) const {
    // Into the file the settings share: while the settings store holds it, its Sync writes both
    // at once; otherwise the file is written as this function lets go of it.
    const auto file = SettingsFile::open(SettingsFile::pathFor(appName, true));
    file->remove(kGroup);
    for (qsizetype i = 0; i < m_entries.size(); ++i)
        file->setValue(kGroup + u'/' + QString::number(i + 1),
                       SettingsFile::storedText(m_entries.at(i)));
}

void RecentPairList::add(const QString& entry) {
    if (!isPair(entry))
        return;
    m_entries.removeAll(entry);
    m_entries.prepend(entry);
    while (m_entries.size() > SlotCount)
        m_entries.removeLast();
}
