#include "components/helpers/FileInfo.h"

#include "components/base/FileNames.h"
#include "components/base/FileTypes.h"
#include "components/helpers/FileIcons.h"

#include <QDir>

#include <cstdlib>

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

// The path made absolute and clean. cleanPath only works on the text's characters, so it keeps
// escapes as they are.
QString cleaned(const QString& filePath) {
    return QDir::cleanPath(filePath.startsWith(u'/') ? filePath
                                                     : FileNames::join(workingFolder(), filePath));
}

// A plain name below an absolute folder: the file's folder is then that folder made clean.
bool isPlain(const QString& filePath, qsizetype slash) {
    const QStringView name = QStringView(filePath).mid(slash + 1);
    return slash >= 0 && filePath.startsWith(u'/') && !name.isEmpty() && name != u"." &&
           name != u"..";
}

// The shown text of the folder holding `filePath`. Rows come folder by folder, so the text of the
// last folder is kept (GUI thread, as the icons).
QString pathTextOf(const QString& filePath) {
    static QString lastFolder;
    static QString lastText;
    const qsizetype slash = filePath.lastIndexOf(u'/');
    const bool plain = isPlain(filePath, slash);
    if (plain && !lastText.isNull() && QStringView(filePath).left(slash) == lastFolder)
        return lastText;
    const QString text = FileNames::displayText(FileNames::parentOf(cleaned(filePath)));
    if (plain) {
        lastFolder = filePath.left(slash);
        lastText = text;
    }
    return text;
}

} // namespace

bool FileInfo::SetFile(const QString& filePath) {
    *this = FileInfo();
    if (filePath.isEmpty())
        return false;
    const std::optional<FileDetails> details = fileDetails(cleaned(filePath));
    if (!details)
        return false;
    SetFile(filePath, *details);
    return true;
}

void FileInfo::SetFile(const QString& filePath, const FileDetails& details) {
    *this = FileInfo();
    m_valid = true;
    m_pathText = pathTextOf(filePath);
    m_size = details.size;
    m_modified = details.modified;
    if (details.isDirectory) {
        m_typeId = FileTypes::directoryTypeId();
        return;
    }
    const bool plain = isPlain(filePath, filePath.lastIndexOf(u'/'));
    const QString name = FileNames::nameOf(plain ? filePath : cleaned(filePath));
    m_typeId = FileTypes::typeIdForName(FileNames::displayText(name));
}

QIcon FileInfo::LargeIcon() const {
    return FileIcons::largeIcon(m_typeId);
}

QIcon FileInfo::SmallIcon() const {
    return FileIcons::smallIcon(m_typeId);
}

QString FileInfo::PathText() const {
    return m_pathText;
}

QString FileInfo::TypeText() const {
    return m_typeId < 0 ? QString() : FileTypes::type(m_typeId).comment;
}

qint64 FileInfo::Size() const {
    return m_size;
}

QDateTime FileInfo::Modified() const {
    return m_valid ? QDateTime::fromSecsSinceEpoch(m_modified) : QDateTime();
}
