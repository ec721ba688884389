#pragma once

#include "components/settings/store/Setting.h"

#include <QString>
#include <QVariant>

#include <memory>

class QObject;
class SettingsFile;

// The values kept between runs, in an INI file named after the application
// ($XDG_CONFIG_HOME/<name>/<name>.ini), each key under its own name in the general section.
// A stored value that is missing or cannot be converted to the type asked for reads as the
// fallback, and so does a settings file that is not a regular file, so a damaged file never
// stops the program; the file is written back with the sound values alone.
class SettingsStore final {
    Q_DISABLE_COPY_MOVE(SettingsStore)

public:
    SettingsStore();
    ~SettingsStore();

    void SetOwner(QObject* owner);
    void SetAppName(const QString& name);
    // Flag1: values set reach the disk without a Sync of their own, at the next turn of the event
    // loop, so a run of them (the unload's) is written once; a Sync writes them at once. Flag2:
    // the file is the user's own ($XDG_CONFIG_HOME); cleared, it is the system-wide one
    // (/etc/xdg). Both are always set true.
    void SetFlag1(bool on);
    void SetFlag2(bool on);

    QString GetText(const QString& key, const QString& fallback) const;
    bool GetBoolean(const QString& key, bool fallback) const;
    float GetSingle(const QString& key, float fallback) const;

    void SetValue(const QString& key, const QVariant& value);

    // The typed forms, by a setting's table entry; a number outside the entry's range reads as
    // its fallback, and so does a text of a length outside it, told on standard error.
    QString get(const Setting<QString>& setting) const;
    bool get(const Setting<bool>& setting) const {
        return GetBoolean(setting.name(), setting.fallback());
    }
    float get(const Setting<float>& setting) const {
        const float value = GetSingle(setting.name(), setting.fallback());
        return setting.admits(value) ? value : setting.fallback();
    }
    template <typename T> void set(const Setting<T>& setting, const T& value) {
        SetValue(setting.name(), QVariant::fromValue(value));
    }
    // A text keeps bytes that are not UTF-8 (a folder of such a name) as they are.
    void set(const Setting<QString>& setting, const QString& value);
    // Writes pending values to disk.
    void Sync();
    // False when the last write failed (unwritable folder, full disk, a settings path that is
    // not a regular file).
    bool isWritten() const;
    QString fileName() const;

private:
    SettingsFile& file() const;

    QObject* m_owner = nullptr;
    QString m_appName;
    bool m_flag1 = false;
    bool m_flag2 = false;
    mutable std::shared_ptr<SettingsFile> m_file;
};
