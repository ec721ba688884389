#include "search/match/SearchMatcher.h"

#include "components/base/FileNames.h"

TargetIndex::TargetIndex(const QString& folder, const QStringList& names)
    : m_folder(folder)
    , m_size(names.size()) {
    m_byFolded.reserve(names.size());
    for (const QString& name : names)
        m_byFolded[FileNames::namesakeKey(name)].append(name);
}

const QStringList* TargetIndex::namesakes(const QString& name) const {
    const auto it = m_byFolded.constFind(FileNames::namesakeKey(name));
    return it == m_byFolded.constEnd() ? nullptr : &it.value();
}

QString TargetIndex::targetPath(const QString& targetName) const {
    return FileNames::join(m_folder, targetName);
}
