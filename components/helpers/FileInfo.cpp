#include "components/helpers/FileInfo.h"

#include "components/base/FileNames.h"
#include "components/base/FileTypes.h"
#include "components/base/LongPaths.h"
#include "components/helpers/FileIcons.h"

#include <QDir>

#include <cstdlib>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The working folder as lossless text (QDir's would not be for names that are not UTF-8).
QString workingFolder() {
    char* cwd = ::getcwd(nullptr, 0);
    if (cwd == nullptr)
        return QStringLiteral("/");
    const QString folder = FileNames::fromBytes(cwd);
    std::free(cwd);
    return folder;
}

} // namespace

bool FileInfo::SetFile(const QString& filePath) {
    *this = FileInfo();
    if (filePath.isEmpty())
        return false;
    // cleanPath only works on the text's characters, so it keeps escapes as they are.
    const QString path = QDir::cleanPath(
        filePath.startsWith(u'/') ? filePath : FileNames::join(workingFolder(), filePath));
    struct stat st {};
    if (!LongPaths::statPath(FileNames::toBytes(path), st))
        return false;
    m_path = path;
    m_folder = FileNames::parentOf(path);
    m_size = qint64(st.st_size);
    m_modified = QDateTime::fromSecsSinceEpoch(qint64(st.st_mtime));
    const qsizetype slash = path.lastIndexOf(u'/');
    m_typeId = S_ISDIR(st.st_mode)
                   ? FileTypes::directoryTypeId()
                   : FileTypes::typeIdForName(FileNames::displayText(path.mid(slash + 1)));
    return true;
}

QIcon FileInfo::LargeIcon() const {
    return FileIcons::largeIcon(m_typeId);
}

QIcon FileInfo::SmallIcon() const {
    return FileIcons::smallIcon(m_typeId);
}

QString FileInfo::PathText() const {
    return FileNames::displayText(m_folder);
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
