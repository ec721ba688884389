#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace walk {

// The target names whose namesakes (FileNames::namesakeKey) are raised one by one, each key
// numbered in the order the names first give it, as TargetIndex numbers them. Read by every worker
// at once; never changed after construction.
class NameScreen final {
public:
    explicit NameScreen(const QStringList& names);

    // The number of the entry's namesake key; -1 when it is none of the screen's. `name` is the
    // entry name as text, read only when the bytes are not plain ASCII.
    int find(std::string_view bytes, const QString& name) const;

private:
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::unordered_map<std::string, int, Hash, std::equal_to<>> m_keys; // bytes of namesake keys
};

} // namespace walk
