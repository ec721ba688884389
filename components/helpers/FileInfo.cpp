#include "components/helpers/FileInfo.h"

#include "components/base/FileNames.h"
#include "components/base/FileTypes.h"
#include "components/helpers/FileIcons.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

bool FileInfo::SetFile(const QString& filePath) {
    *this = FileInfo();
    if (filePath.isEmpty())
        return false;
    const QString path = QDir::cleanPath(
        QDir::isAbsolutePath(filePath) ? filePath : QDir::current().absoluteFilePath(filePath));
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    m_path = path;
    m_folder = FileNames::parentOf(path);
    m_size = qint64(st.st_size);
    m_modified = QDateTime::fromSecsSinceEpoch(qint64(st.st_mtime));
    const qsizetype slash = path.lastIndexOf(u'/');
    m_typeId = S_ISDIR(st.st_mode) ? FileTypes::directoryTypeId()
                                   : FileTypes::typeIdForName(path.mid(slash + 1));
    return true;
}

QIcon FileInfo::LargeIcon() const {
    return FileIcons::largeIcon(m_typeId);
}

QIcon FileInfo::SmallIcon() const {
    return FileIcons::smallIcon(m_typeId);
}

QString FileInfo::PathText() const {
    return m_folder;
}

QString FileInfo::TypeText() const {
    return m_typeId < 0 ? QString() : FileTypes::type(m_typeId).comment;
}

qint64 FileInfo::Size() const {
    return m_size;
}

QDateTime FileInfo::Modified() const {
    return m_modified;
}
