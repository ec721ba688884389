#pragma once

#include <QMap>
#include <QObject>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>

class QSettings;

// One settings file (INI) as this process holds it: opened once and shared by everything that
// keeps values in it, so that what they set is written together, in one go.
//
// Only a regular file is read, and it is looked at without blocking first: a folder, a FIFO, a
// device or a file that cannot be read stands for no stored values, and is never written over.
// A write puts the sound values (plain keys, scalar values in plain text) into a new file beside
// the old one and renames it into place, so junk in a damaged file is not carried over, a reader
// sees the old file or the new one, and a lock left in the folder cannot hold the write up.
class SettingsFile final : public QObject {
    Q_DISABLE_COPY_MOVE(SettingsFile)

public:
    // The file of `name` in the user's configuration folder (userScope) or the system's.
    static QString pathFor(const QString& name, bool userScope);
    // The open file at `path`, shared while anyone holds it; read on first open.
    static std::shared_ptr<SettingsFile> open(const QString& path);
    // A value of a type QSettings can keep as plain text.
    static bool isScalar(const QVariant& value);
    // A text as it is kept: itself, or its bytes where it holds bytes that are not UTF-8 (a
    // folder name from a Windows disk), which a text in the file would turn into U+FFFD.
    static QVariant storedText(const QString& text);
    // The text kept under a key, either way; nothing for a value of another kind.
    static std::optional<QString> textOf(const QVariant& value);

    ~SettingsFile() override;

    QVariant value(const QString& key) const;
    void setValue(const QString& key, const QVariant& value);
    // Removes the key and every key under it ("group/...").
    void remove(const QString& key);

    // On: values set reach the disk at the next turn of the event loop, all at once, without a
    // write() of their own. Off: only write() writes, or the last holder's letting go.
    void setWriteThrough(bool on);
    // Writes what was set since the last write; false when it could not be written.
    bool write();
    // False once a write failed.
    bool isWritten() const { return !m_failed; }
    QString fileName() const { return m_path; }

private:
    explicit SettingsFile(const QString& path);
    void takeStoredValues();
    void changed();
    bool writeFile(const QString& target);

    QString m_path;
    // The file as read; dropped once its sound values are in m_values.
    std::unique_ptr<QSettings> m_stored;
    QMap<QString, QVariant> m_values;
    bool m_taken = false;
    bool m_dirty = false;
    bool m_failed = false;
    bool m_writeThrough = false;
    bool m_writeQueued = false;
};
