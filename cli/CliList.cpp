#include "cli/CliList.h"

#include "components/files/paths/FileNames.h"
#include "components/files/paths/FileTimes.h"
#include "search/match/SearchMatcher.h"
#include "search/walk/FileFind.h"
#include "update/copy/CopyLists.h"
#include "update/copy/CopyRules.h"
#include "update/copy/SystemFiles.h"

#include <QSet>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <sys/stat.h>

namespace cli {

int unreadableFolder(const QString& folder) {
    DIR* dir = ::opendir(FileNames::toBytes(folder).constData());
    if (dir == nullptr)
        return errno;
    ::closedir(dir);
    return 0;
}

TargetFiles readTargetFolder(const QString& folder) {
    TargetFiles files;
    DIR* dir = ::opendir(FileNames::toBytes(folder).constData());
    if (dir == nullptr) {
        files.error = errno;
        return files;
    }
    const int dirFd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        const char* raw = entry->d_name;
        if (entry->d_type == DT_DIR || std::strcmp(raw, ".") == 0 || std::strcmp(raw, "..") == 0)
            continue;
        struct stat st {};
        if (entry->d_type != DT_REG && (::fstatat(dirFd, raw, &st, 0) != 0 || !S_ISREG(st.st_mode)))
            continue;
        files.names.append(FileNames::fromBytes(QByteArrayView(raw, qsizetype(std::strlen(raw)))));
    }
    ::closedir(dir);
    std::sort(files.names.begin(), files.names.end(), FileNames::nameLess);
    return files;
}

namespace {

// The found files the window lists, in the order met, each once.
class FoundRows final {
public:
    explicit FoundRows(TargetIndex& targets)
        : m_targets(targets) {}

    // The window's rule.
    void take(const QString& folder, const QString& name, const walk::Facts& facts) {
        if (ListedFile(m_targets, folder, name, facts))
            add(FileNames::join(folder, name), name);
    }

    const QList<ResultRowData>& rows() const { return m_rows; }

private:
    void add(const QString& path, const QString& name) {
        if (m_paths.contains(path))
            return;
        m_paths.insert(path);
        m_rows.append({path, name, true});
    }

    TargetIndex& m_targets;
    QList<ResultRowData> m_rows;
    QSet<QString> m_paths;
};

ListedPair listed(const QString& found, const QString& target) {
    ListedPair pair{found, target};
    struct stat st {};
    if (::stat(FileNames::toBytes(found).constData(), &st) == 0) {
        pair.size = qint64(st.st_size);
        pair.modifiedNs = nanosecondsOf(st.st_mtim);
    }
    return pair;
}

// By the paths' bytes, each made once.
void sortByPath(QList<ListedPair>& pairs) {
    std::vector<std::pair<QByteArray, qsizetype>> keys;
    keys.reserve(size_t(pairs.size()));
    for (qsizetype i = 0; i < pairs.size(); ++i)
        keys.emplace_back(
            FileNames::toBytes(pairs[i].found) + '\0' + FileNames::toBytes(pairs[i].target), i);
    std::sort(keys.begin(), keys.end());
    QList<ListedPair> sorted;
    sorted.reserve(pairs.size());
    for (const auto& key : keys)
        sorted.append(std::move(pairs[key.second]));
    pairs = std::move(sorted);
}

} // namespace

QList<ListedPair> findPairs(const QString& targetFolder, const QStringList& targetNames,
                            const QString& root, const WalkProgress& progress) {
    TargetIndex targets(targetFolder, targetNames);
    targets.beginSearch();
    FoundRows found(targets);
    qint64 folders = 0;

    FileFind find;
    find.setFileDetails(true);
    find.setScreen(targets.screen());
    QObject::connect(&find, &FileFind::Found, &find,
                     [&](const QString& folder, const QString& name, bool isDirectory,
                         const walk::Facts& facts) {
                         if (isDirectory)
                             ++folders;
                         else
                             found.take(folder, name, facts);
                     });
    QObject::connect(&find, &FileFind::Walked, &find,
                     [&](const QString&, bool, qint64, qint64 passedFolders) {
                         folders += passedFolders;
                         if (progress)
                             progress(folders, found.rows().size());
                     });
    find.FindFiles(root, QStringLiteral("*.*"));

    // The copy's own pairing of the rows with their namesakes.
    QList<ListedPair> pairs;
    for (const CopyPair& pair :
         FindPairs(found.rows(), targetNames, targetFolder, Qt::CaseInsensitive))
        pairs.append(listed(pair.source, pair.target));
    sortByPath(pairs);
    return pairs;
}

} // namespace cli
