#include "support/TempTree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

TempTree::TempTree() {
    EXPECT_TRUE(m_dir.isValid());
}

QString TempTree::root() const {
    return m_dir.path();
}

QString TempTree::path(const QString& relative) const {
    return m_dir.path() + "/" + relative;
}

QString TempTree::dir(const QString& relative) const {
    const QString full = path(relative);
    EXPECT_TRUE(QDir().mkpath(full)) << full.toStdString();
    return full;
}

QString TempTree::file(const QString& relative, const QByteArray& content,
                       std::optional<QDateTime> modified) const {
    const QString full = path(relative);
    QDir().mkpath(QFileInfo(full).path());
    QFile f(full);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << full.toStdString();
    f.write(content);
    f.close();
    if (modified)
        setModified(full, *modified);
    return full;
}

void TempTree::setModified(const QString& path, const QDateTime& modified) {
    struct utimbuf times {};
    times.actime = modified.toSecsSinceEpoch();
    times.modtime = modified.toSecsSinceEpoch();
    EXPECT_EQ(::utime(QFile::encodeName(path).constData(), &times), 0) << path.toStdString();
}

QDateTime TempTree::at(int hour, int minute, int second) {
    return QDateTime(QDate(2024, 5, 1), QTime(hour, minute, second));
}
