#pragma once

#include <QString>

#include <limits>
#include <type_traits>

// One value kept between runs: its key, its type and its default, written once in a table of its
// owner's and read and written through SettingsStore by that one entry. A number also has the
// range it may take, a text the range of its length: a stored value outside it reads as the
// default.
template <typename T> struct Setting {
    const char* key;
    T (*fallback)();
    double least = std::numeric_limits<double>::lowest();
    double greatest = std::numeric_limits<double>::max();

    QString name() const { return QString::fromLatin1(key); }
    // False for a number outside the range, NaN included, and for a text whose length is;
    // true for any other value.
    bool admits(const T& value) const {
        if constexpr (std::is_arithmetic_v<T> && !std::is_same_v<T, bool>)
            return value >= least && value <= greatest;
        else if constexpr (std::is_same_v<T, QString>)
            return double(value.size()) >= least && double(value.size()) <= greatest;
        else
            return true;
    }
};
