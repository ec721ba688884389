#include "cli/CliList.h"

#include "components/files/paths/FileNames.h"
#include "components/files/paths/FileTimes.h"
#include "search/match/ContentCheck.h"
#include "search/match/RowKeys.h"
#include "search/match/RowNotes.h"
#include "search/match/RowStore.h"
#include "search/match/SearchMatcher.h"
#include "search/walk/FileFind.h"
#include "search/walk/FileSystems.h"
#include "update/copy/CopyLists.h"
#include "update/copy/CopyRules.h"
#include "update/copy/SystemFiles.h"

#include <QDateTime>
#include <QEventLoop>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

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
        const std::optional<ListedFound> listed = ListedFile(m_targets, folder, name, facts);
        if (!listed)
            return;
        const QString path = FileNames::join(folder, name);
        if (m_paths.contains(path))
            return;
        add(path, name);
        // Here, while the workers walk on, rather than once the walk has ended.
        struct stat st {};
        if (::stat(FileNames::toBytes(path).constData(), &st) == 0)
            m_stats.insert(path, {qint64(st.st_size), nanosecondsOf(st.st_mtim)});
        RowNotes::PairFacts pair;
        pair.foundSeconds = listed->details.modified;
        pair.targetSeconds = listed->targetSeconds;
        pair.targets = int(listed->namesakes->names().size());
        // As the search run tells them: only a difference of a second or two asks.
        pair.coarseTimes = pair.foundSeconds - pair.targetSeconds <= RowNotes::kSlackSeconds &&
                           (walk::keepsCoarseTimes(FileNames::toBytes(m_targets.folder())) ||
                            walk::keepsCoarseTimes(FileNames::toBytes(folder)));
        m_facts.insert(path, pair);
        const int number =
            facts.namesake >= 0 ? facts.namesake : m_targets.numberOf(listed->namesakes);
        // The rows are shared out by their target name among a check per core (startCheck).
        RowStore& share = m_shares[size_t(std::max(number, 0)) % m_shares.size()];
        const RowKey key = RowKey::of(folder, name);
        const quint32 at = share.folderFor(key.folder, key.folder);
        RowStore::Record& row = share.add(key.name);
        row.folder = at;
        row.namesake = number;
        row.foundSeconds = listed->details.modified;
    }

    // The ranks among the rows of one target name and the same-content check, as the result
    // list has them worked out once the walk has ended, while the caller pairs and sorts the
    // rows. The window checks on one thread, behind what it shows; here nothing else waits, so
    // the rows are shared out by their target name among a check per core.
    void startCheck() {
        std::vector<QStringList> names;
        for (int n = 0; m_targets.group(n) != nullptr; ++n)
            names.push_back(m_targets.group(n)->names());
        for (const RowStore& share : m_shares) {
            if (share.size() == 0)
                continue;
            auto check = std::make_unique<ContentCheck>(m_targets.folder(), names, share.view(0));
            take(*check, share);
            check->start();
            m_checks.push_back(std::move(check));
        }
    }

    // Once the checks have ended, each row's notes.
    QHash<QString, QString> notes(qint64 searchStart) {
        QEventLoop loop;
        for (const std::unique_ptr<ContentCheck>& check : m_checks)
            QObject::connect(check.get(), &ContentCheck::Done, &loop, [this, &loop] {
                if (m_checking == 0)
                    loop.quit();
            });
        if (m_checking > 0)
            loop.exec();
        QHash<QString, QString> texts;
        for (auto it = m_facts.begin(); it != m_facts.end(); ++it) {
            it->searchStartSeconds = searchStart;
            texts.insert(it.key(), RowNotes::text(*it));
        }
        return texts;
    }

    const QList<ResultRowData>& rows() const { return m_rows; }

    // A found file's size and modification time (nanoseconds), as met in the walk.
    std::pair<qint64, qint64> sizeAndTime(const QString& path) const { return m_stats.value(path); }

private:
    // The check's results name the rows by their places in `rows`.
    void take(ContentCheck& check, const RowStore& rows) {
        ++m_checking;
        QObject::connect(&check, &ContentCheck::Ranked, &check,
                         [this, &rows](const QList<ContentCheck::Rank>& ranks) {
                             for (const ContentCheck::Rank& rank : ranks) {
                                 RowNotes::PairFacts& pair = m_facts[rows.key(rank.row).text()];
                                 pair.candidateRank = rank.rank;
                                 pair.candidates = rank.candidates;
                             }
                         });
        QObject::connect(&check, &ContentCheck::Same, &check,
                         [this, &rows](const QList<qsizetype>& found) {
                             for (const qsizetype row : found)
                                 m_facts[rows.key(row).text()].sameContent = true;
                         });
        // Before the caller's own handler, which looks at the count.
        QObject::connect(&check, &ContentCheck::Done, &check, [this] { --m_checking; });
    }

    void add(const QString& path, const QString& name) {
        if (m_paths.contains(path))
            return;
        m_paths.insert(path);
        m_rows.append({path, name, true});
    }

    TargetIndex& m_targets;
    QList<ResultRowData> m_rows;
    QHash<QString, RowNotes::PairFacts> m_facts;
    QHash<QString, std::pair<qint64, qint64>> m_stats;
    // The rows as the checks take them, a share per check.
    std::vector<RowStore> m_shares =
        std::vector<RowStore>(size_t(std::clamp(QThread::idealThreadCount(), 1, 8)));
    std::vector<std::unique_ptr<ContentCheck>> m_checks;
    int m_checking = 0; // checks not yet done
    QSet<QString> m_paths;
};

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
    const qint64 searchStart = QDateTime::currentSecsSinceEpoch();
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
    found.startCheck();
    QList<ListedPair> pairs;
    for (const CopyPair& pair :
         FindPairs(found.rows(), targetNames, targetFolder, Qt::CaseInsensitive)) {
        const auto [size, modifiedNs] = found.sizeAndTime(pair.source);
        pairs.append({pair.source, pair.target, size, modifiedNs, QString()});
    }
    sortByPath(pairs);
    const QHash<QString, QString> notes = found.notes(searchStart);
    for (ListedPair& pair : pairs)
        pair.notes = notes.value(pair.found);
    return pairs;
}

} // namespace cli
