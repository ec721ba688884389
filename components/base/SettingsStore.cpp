#include "components/base/SettingsStore.h"

#include <QSettings>

#include <cmath>
#include <limits>

namespace {

// Scalars that a text may have been stored as during this run; read from disk they are texts.
bool isScalar(const QVariant& value) {
    switch (value.metaType().id()) {
    case QMetaType::QString:
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Float:
    case QMetaType::Double:
        return true;
    default:
        return false;
    }
}

} // namespace

SettingsStore::SettingsStore() = default;

SettingsStore::~SettingsStore() = default;

void SettingsStore::SetOwner(QObject* owner) {
    m_owner = owner;
}

void SettingsStore::SetAppName(const QString& name) {
    m_appName = name;
    m_settings.reset();
}

void SettingsStore::SetFlag1(bool on) {
    m_flag1 = on;
}

void SettingsStore::SetFlag2(bool on) {
    m_flag2 = on;
    m_settings.reset();
}

QSettings& SettingsStore::settings() const {
    // Opened on first use, so the name and flags set before any value all take effect.
    if (!m_settings) {
        const QSettings::Scope scope = m_flag2 ? QSettings::UserScope : QSettings::SystemScope;
        m_settings = std::make_unique<QSettings>(QSettings::IniFormat, scope, m_appName, m_appName);
    }
    return *m_settings;
}

QString SettingsStore::GetText(const QString& key, const QString& fallback) const {
    const QVariant value = settings().value(key);
    if (!value.isValid() || !isScalar(value))
        return fallback;
    return value.toString();
}

bool SettingsStore::GetBoolean(const QString& key, bool fallback) const {
    const QVariant value = settings().value(key);
    if (value.metaType().id() == QMetaType::Bool)
        return value.toBool();
    if (!value.isValid() || !isScalar(value))
        return fallback;
    const QString text = value.toString().trimmed();
    if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || text == QLatin1String("1"))
        return true;
    if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0 ||
        text == QLatin1String("0"))
        return false;
    return fallback;
}

float SettingsStore::GetSingle(const QString& key, float fallback) const {
    const QVariant value = settings().value(key);
    if (!value.isValid() || !isScalar(value) || value.metaType().id() == QMetaType::Bool)
        return fallback;
    bool ok = false;
    // QString::toDouble reads the C locale's form, the one QSettings writes.
    const double number = value.metaType().id() == QMetaType::QString
                              ? value.toString().toDouble(&ok)
                              : value.toDouble(&ok);
    if (!ok || !std::isfinite(number) || std::fabs(number) > std::numeric_limits<float>::max())
        return fallback;
    return static_cast<float>(number);
}

void SettingsStore::SetValue(const QString& key, const QVariant& value) {
    settings().setValue(key, value);
    if (m_flag1)
        settings().sync();
}

void SettingsStore::Sync() {
    settings().sync();
}

bool SettingsStore::isWritten() const {
    // A damaged file read as defaults (FormatError) is rewritten soundly; only a failed write
    // counts.
    return settings().status() != QSettings::AccessError;
}

QString SettingsStore::fileName() const {
    return settings().fileName();
}
