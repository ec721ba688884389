#pragma once

#include <QString>

// One value kept between runs: its key, its type and its default, written once in a table of its
// owner's and read and written through SettingsStore by that one entry.
template <typename T> struct Setting {
    const char* key;
    T (*fallback)();

    QString name() const { return QString::fromLatin1(key); }
};
