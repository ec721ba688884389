#include "search/walk/NameScreen.h"

#include "components/files/paths/FileNames.h"

#include <QByteArray>

namespace walk {

NameScreen::NameScreen(const QStringList& names) {
    m_keys.reserve(static_cast<size_t>(names.size()));
    for (const QString& name : names) {
        const int next = int(m_keys.size());
        m_keys.try_emplace(FileNames::toBytes(FileNames::namesakeKey(name)).toStdString(), next);
    }
}

int NameScreen::find(std::string_view bytes, const QString& name) const {
    if (FileNames::isAscii(bytes)) {
        // Plain ASCII folds to ASCII lower case; no string needs to be built for it.
        char lowered[256];
        if (bytes.size() > sizeof lowered)
            return -1;
        for (size_t i = 0; i < bytes.size(); ++i) {
            const char c = bytes[i];
            lowered[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        }
        const auto it = m_keys.find(std::string_view(lowered, bytes.size()));
        return it == m_keys.end() ? -1 : it->second;
    }
    const QByteArray key = FileNames::toBytes(FileNames::namesakeKey(name));
    const auto it = m_keys.find(std::string_view(key.constData(), size_t(key.size())));
    return it == m_keys.end() ? -1 : it->second;
}

} // namespace walk
