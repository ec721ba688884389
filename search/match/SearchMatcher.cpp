#include "search/match/SearchMatcher.h"

#include "components/files/paths/FileNames.h"
#include "search/walk/DirWalker.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <system_error>

namespace {

constexpr qint64 kUnread = std::numeric_limits<qint64>::min();
constexpr qint64 kUnreadable = kUnread + 1;

} // namespace

// The times of one search, one per target name; shared with the thread that reads them.
struct TargetIndex::Times {
    explicit Times(qsizetype count)
        : values(size_t(count)) {
        for (std::atomic<qint64>& value : values)
            value.store(kUnread, std::memory_order_relaxed);
    }
    std::vector<std::atomic<qint64>> values;
    std::atomic<bool> stop{false};
};

namespace {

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
    , m_times(std::make_shared<Times>(names.size())) {
    // The screen numbers the keys in the order the names first give them.
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QByteArray bytes = FileNames::toBytes(names[i]);
        const int number =
            m_screen->find(std::string_view(bytes.constData(), size_t(bytes.size())), names[i]);
        if (number < 0)
            continue;
        if (size_t(number) >= m_groups.size())
            m_groups.resize(size_t(number) + 1);
        m_groups[size_t(number)].m_names.append(names[i]);
        m_groups[size_t(number)].m_positions.append(i);
    }
}

TargetIndex::~TargetIndex() {
    stopReading();
}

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

void TargetIndex::stopReading() {
    m_times->stop.store(true);
    if (m_reader.joinable())
        m_reader.join();
}

void TargetIndex::beginSearch() {
    stopReading();
    m_times = std::make_shared<Times>(m_names.size());
    if (m_names.isEmpty())
        return;
    // The names and the folder stay as they are while the thread runs: it ends before they go.
    auto read = [times = m_times, names = m_names, folder = m_folder] {
        for (qsizetype i = 0; i < names.size() && !times->stop.load(); ++i) {
            qint64 unread = kUnread;
            std::atomic<qint64>& value = times->values[size_t(i)];
            if (value.load(std::memory_order_acquire) == kUnread)
                value.compare_exchange_strong(unread, readTime(FileNames::join(folder, names[i])));
        }
    };
    try {
        m_reader = std::thread(read);
    } catch (const std::system_error&) {
        // No thread to be had: each time is read when it is first needed.
    }
}

std::optional<qint64> TargetIndex::modifiedOf(const Namesakes& namesakes, qsizetype i) const {
    if (i < 0 || i >= namesakes.m_positions.size())
        return std::nullopt;
    std::atomic<qint64>& value = m_times->values[size_t(namesakes.m_positions[i])];
    qint64 seconds = value.load(std::memory_order_acquire);
    if (seconds == kUnread) {
        const qint64 read = readTime(targetPath(namesakes.m_names[i]));
        // The thread may have read it meanwhile; whichever read came first counts.
        seconds = value.compare_exchange_strong(seconds, read) ? read : seconds;
    }
    if (seconds == kUnreadable)
        return std::nullopt;
    return seconds;
}
