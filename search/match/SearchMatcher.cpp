#include "search/match/SearchMatcher.h"

#include "components/files/paths/FileNames.h"
#include "search/walk/DirWalker.h"
#include "search/walk/NameScreen.h"

#include <algorithm>
#include <limits>
#include <system_error>

namespace {

constexpr qint64 kUnread = std::numeric_limits<qint64>::min();
constexpr qint64 kUnreadable = kUnread + 1;
// Up to this many threads read the target times, each at least this many.
constexpr qsizetype kReaders = 4;
constexpr qsizetype kNamesPerReader = 500;

qint64 readTime(const QString& path) {
    const std::optional<qint64> seconds = modifiedSeconds(path);
    // A time of the two reserved values is taken as one second later; no file system has one.
    return seconds ? std::max(*seconds, kUnreadable + 1) : kUnreadable;
}

} // namespace

TargetIndex::TargetIndex(const QString& folder, const QStringList& names)
    : m_folder(folder)
    , m_names(names)
    , m_screen(std::make_shared<const walk::NameScreen>(names))
    , m_times(std::make_unique<std::atomic<qint64>[]>(size_t(names.size()))) {
    for (qsizetype i = 0; i < names.size(); ++i)
        m_times[size_t(i)].store(kUnread, std::memory_order_relaxed);
    // The screen numbers the keys in the order the names first give them.
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QByteArray bytes = FileNames::toBytes(names[i]);
        const int number =
            m_screen->find(std::string_view(bytes.constData(), size_t(bytes.size())), names[i]);
        if (number < 0)
            continue;
        if (size_t(number) >= m_groups.size())
            m_groups.resize(size_t(number) + 1);
        Namesakes& group = m_groups[size_t(number)];
        group.m_names.append(names[i]);
        group.m_positions.append(i);
        if (group.m_first < 0)
            group.m_first = i;
    }
}

TargetIndex::~TargetIndex() = default;

const TargetIndex::Namesakes* TargetIndex::find(const QString& name) const {
    const QByteArray bytes = FileNames::toBytes(name);
    return group(m_screen->find(std::string_view(bytes.constData(), size_t(bytes.size())), name));
}

const TargetIndex::Namesakes* TargetIndex::group(int number) const {
    return number >= 0 && size_t(number) < m_groups.size() ? &m_groups[size_t(number)] : nullptr;
}

const QStringList* TargetIndex::namesakes(const QString& name) const {
    const Namesakes* found = find(name);
    return found == nullptr ? nullptr : &found->names();
}

QString TargetIndex::targetPath(const QString& targetName) const {
    return FileNames::join(m_folder, targetName);
}

void TargetIndex::beginSearch() {
    m_readers.clear(); // asks the last search's readers to stop, and waits for them
    for (qsizetype i = 0; i < m_names.size(); ++i)
        m_times[size_t(i)].store(kUnread, std::memory_order_relaxed);
    if (m_names.isEmpty())
        return;
    // The walk meets namesakes in no order: each reader takes every n-th name, so that the
    // times are all there soon after the start and the search seldom waits for a reading.
    const qsizetype readers = std::clamp<qsizetype>(m_names.size() / kNamesPerReader, 1, kReaders);
    auto read = [names = m_names, folder = m_folder, times = m_times.get(),
                 readers](const std::stop_token& stop, qsizetype first) {
        for (qsizetype i = first; i < names.size() && !stop.stop_requested(); i += readers) {
            // A time the search has read on the spot meanwhile stays.
            if (times[size_t(i)].load(std::memory_order_relaxed) != kUnread)
                continue;
            qint64 unread = kUnread;
            times[size_t(i)].compare_exchange_strong(
                unread, readTime(FileNames::join(folder, names[i])), std::memory_order_relaxed);
        }
    };
    try {
        for (qsizetype first = 0; first < readers; ++first)
            m_readers.emplace_back(read, first);
    } catch (const std::system_error&) {
        // No more threads to be had: the names of those missing are read when first needed.
    }
}

bool TargetIndex::allTimesKnown() const {
    for (qsizetype i = 0; i < m_names.size(); ++i) {
        if (m_times[size_t(i)].load(std::memory_order_relaxed) == kUnread)
            return false;
    }
    return true;
}

qint64 TargetIndex::timeOf(size_t i) const {
    qint64 seconds = m_times[i].load(std::memory_order_relaxed);
    if (seconds != kUnread)
        return seconds;
    const qint64 read = readTime(targetPath(m_names[qsizetype(i)]));
    // Whichever reading came first is the search's.
    return m_times[i].compare_exchange_strong(seconds, read, std::memory_order_relaxed) ? read
                                                                                        : seconds;
}

std::optional<qint64> TargetIndex::modifiedOf(const Namesakes& namesakes, qsizetype i) const {
    if (i < 0 || i >= namesakes.m_positions.size())
        return std::nullopt;
    const qint64 seconds =
        timeOf(size_t(i == 0 ? namesakes.m_first : namesakes.m_positions[i]));
    if (seconds == kUnreadable)
        return std::nullopt;
    return seconds;
}

std::optional<ListedFound> ListedFile(const TargetIndex& targets, const QString& folder,
                                      const QString& name, const walk::Facts& facts) {
    // The walk's screen numbers the names as the index does.
    const TargetIndex::Namesakes* namesakes =
        facts.namesake >= 0 ? targets.group(facts.namesake) : targets.find(name);
    if (namesakes == nullptr)
        return std::nullopt;
    const std::optional<FileDetails> found =
        facts.details ? facts.details : fileDetails(FileNames::join(folder, name));
    if (!found)
        return std::nullopt;
    for (qsizetype i = 0; i < namesakes->names().size(); ++i) {
        const std::optional<qint64> target = targets.modifiedOf(*namesakes, i);
        if (!target)
            return std::nullopt;
        if (isNewer(found->modified, *target))
            return ListedFound{*found, namesakes, *target};
    }
    return std::nullopt;
}
