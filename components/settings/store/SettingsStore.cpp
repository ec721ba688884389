/*
 * Gives typed access to one SettingsFile, opened by file() on first use from the name and the
 * flags. The getters convert what is stored, since an INI file gives its values back as text, and
 * return the fallback for what does not fit. Values set go into the shared object and reach the
 * disk through Sync, write-through or the release by its last holder.
 */
#include "components/settings/store/SettingsStore.h"

#include "components/settings/store/SettingsFile.h"

#include <cmath>
#include <cstdio>
#include <limits>

SettingsStore::SettingsStore() = default;

SettingsStore::~SettingsStore() = default;

void SettingsStore::SetOwner(QObject* owner) {
    m_owner = owner;
}

void SettingsStore::SetAppName(const QString& name) {
    m_appName = name;
    // The next access opens the file of the new name. If this was the last holder, pending values
    // are written to the old file now.
    m_file.reset();
}

void SettingsStore::SetFlag1(bool on) {
    m_flag1 = on;
    // The switch belongs to the shared file object, so it also applies to changes made by its
    // other holders.
    if (m_file)
        m_file->setWriteThrough(on);
}

void SettingsStore::SetFlag2(bool on) {
    m_flag2 = on;
    // The flag is part of the path, so the held file may be the wrong one.
    m_file.reset();
}

SettingsFile& SettingsStore::file() const {
    // Opened on first use, so the name and flags set before any value all take effect.
    if (!m_file) {
        m_file = SettingsFile::open(SettingsFile::pathFor(m_appName, m_flag2));
        m_file->setWriteThrough(m_flag1);
    }
    return *m_file;
}

void SettingsStore::set(const Setting<QString>& setting, const QString& value) {
    SetValue(setting.name(), SettingsFile::storedText(value));
}

QString SettingsStore::GetText(const QString& key, const QString& fallback) const {
    const QVariant value = file().value(key);
    if (const std::optional<QString> text = SettingsFile::textOf(value))
        return *text;
    if (!value.isValid() || !SettingsFile::isScalar(value))
        return fallback;
    // A number or boolean set in this run is given as text: 12 reads as "12".
    return value.toString();
}

QString SettingsStore::get(const Setting<QString>& setting) const {
    const QString text = GetText(setting.name(), setting.fallback());
    // The length is counted in UTF-16 units, as QString::size does.
    if (setting.admits(text))
        return text;
    std::fprintf(stderr, "Zelvo: the stored %s is %lld characters long; its default is used.\n",
                 setting.key, static_cast<long long>(text.size()));
    std::fflush(stderr);
    return setting.fallback();
}

bool SettingsStore::GetBoolean(const QString& key, bool fallback) const {
    const QVariant value = file().value(key);
    // A boolean set in this run is still a Bool; one read from the file arrives as text and is
    // compared below.
    if (value.metaType().id() == QMetaType::Bool)
        return value.toBool();
    if (!value.isValid() || !SettingsFile::isScalar(value))
        return fallback;
    const QString text = value.toString().trimmed();
    if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || text == QLatin1String("1"))
        return true;
    if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0 ||
        text == QLatin1String("0"))
        return false;
    // Other text, such as "yes" or "2", is no boolean here.
    return fallback;
}

float SettingsStore::GetSingle(const QString& key, float fallback) const {
    const QVariant value = file().value(key);
    if (!value.isValid() || !SettingsFile::isScalar(value) ||
        value.metaType().id() == QMetaType::Bool)
        return fallback;
    bool ok = false;
    // QString::toDouble reads the C locale's form, the one QSettings writes.
    const double number = value.metaType().id() == QMetaType::QString
                              ? value.toString().toDouble(&ok)
                              : value.toDouble(&ok);
    // 1e39 is finite as a double but beyond the largest float, about 3.4e38, and converting it
    // would be undefined.
    if (!ok || !std::isfinite(number) || std::fabs(number) > std::numeric_limits<float>::max())
        return fallback;
    return static_cast<float>(number);
}

void SettingsStore::SetValue(const QString& key, const QVariant& value) {
    file().setValue(key, value);
}

void SettingsStore::Sync() {
    // The result is not returned here; isWritten tells it afterwards.
    file().write();
}

bool SettingsStore::isWritten() const {
    return file().isWritten();
}

QString SettingsStore::fileName() const {
    return file().fileName();
}
