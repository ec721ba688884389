#include "components/files/FileInfo.h"

#include "components/files/FileIcons.h"
#include "components/files/paths/FileNames.h"
#include "components/files/paths/FileTypes.h"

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
bool isPlain(const QString& folder, const QString& name) {
    return folder.startsWith(u'/') && !name.isEmpty() && name != u"." && name != u".." &&
           !name.contains(u'/');
}

// The shown text of the folder holding the file `name` in `folder`. Rows come folder by folder,
// and the walk shares one folder text among them, so the text of the last folder is kept (GUI
// thread, as the icons).
QString pathTextOf(const QString& folder, const QString& name) {
    static QString lastFolder;
    static QString lastText;
    const bool plain = isPlain(folder, name);
    // The same text held twice is the same folder; else the texts are compared.
    const bool same = !lastText.isNull() && folder.size() == lastFolder.size() &&
                      (folder.constData() == lastFolder.constData() || folder == lastFolder);
    if (plain && same)
        return lastText;
    const QString text =
        FileNames::displayText(FileNames::parentOf(cleaned(FileNames::join(folder, name))));
    if (plain) {
        lastFolder = folder;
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
    const qsizetype slash = filePath.lastIndexOf(u'/');
    if (slash >= 0)
        SetFile(filePath.left(slash), filePath.mid(slash + 1), details);
    else
        SetFile(QString(), filePath, details);
}

void FileInfo::SetFile(const QString& folder, const QString& name, const FileDetails& details) {
    *this = FileInfo();
    m_valid = true;
    const bool inFolder = !folder.isNull();
    m_pathText = inFolder ? pathTextOf(folder, name)
                          : FileNames::displayText(FileNames::parentOf(cleaned(name)));
    m_size = details.size;
    m_modified = details.modified;
    if (details.isDirectory) {
        m_typeId = FileTypes::directoryTypeId();
        return;
    }
    const QString shown =
        inFolder && isPlain(folder, name)
            ? name
            : FileNames::nameOf(cleaned(inFolder ? FileNames::join(folder, name) : name));
    m_typeId = FileTypes::typeIdForName(FileNames::displayText(shown));
}

QIcon FileInfo::LargeIcon() const {
    return FileIcons::largeIcon(m_typeId);
}

QIcon FileInfo::SmallIcon() const {
    return FileIcons::smallIcon(m_typeId);
}

const QString& FileInfo::PathText() const {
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
