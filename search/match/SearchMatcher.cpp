#include "search/match/SearchMatcher.h"

#include "components/files/paths/FileNames.h"
#include "search/walk/DirWalker.h"
#include "search/walk/NameScreen.h"

#include <QObject>

#include <algorithm>
#include <limits>
#include <system_error>

namespace {

constexpr qint64 kUnread = std::numeric_limits<qint64>::min();
constexpr qint64 kUnreadable = kUnread + 1;
// The reader hands its times over in runs of this many: the first come soon, and the later few
// do not crowd the window's events.
constexpr size_t kTimesPerRun = 256;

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
    , m_times(size_t(names.size()), kUnread)
    , m_unknown(m_times.size())
    , m_receiver(std::make_unique<QObject>()) {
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
    m_reader = {}; // asks the last search's reader to stop, and waits for it
    ++m_search;
    m_times.assign(size_t(m_names.size()), kUnread);
    m_unknown = m_times.size();
    if (m_names.isEmpty())
        return;
    auto read = [this, search = m_search, names = m_names, folder = m_folder,
                 receiver = m_receiver.get()](const std::stop_token& stop) {
        std::vector<qint64> times;
        qsizetype first = 0;
        for (qsizetype i = 0; i < names.size() && !stop.stop_requested(); ++i) {
            times.push_back(readTime(FileNames::join(folder, names[i])));
            if (times.size() < kTimesPerRun && i + 1 < names.size())
                continue;
            QMetaObject::invokeMethod(
                receiver,
                [this, search, first, run = std::move(times)] { takeTimes(search, first, run); },
                Qt::QueuedConnection);
            times = {};
            first = i + 1;
        }
    };
    try {
        m_reader = std::jthread(read);
    } catch (const std::system_error&) {
        // No thread to be had: each time is read when it is first needed.
    }
}

void TargetIndex::takeTimes(quint64 search, qsizetype first, const std::vector<qint64>& times) {
    if (search != m_search)
        return; // a run of an earlier search, still on its way when this one began
    for (size_t i = 0; i < times.size(); ++i) {
        qint64& time = m_times[size_t(first) + i];
        if (time == kUnread) {
            time = times[i];
            --m_unknown;
        }
    }
}

std::optional<qint64> TargetIndex::modifiedOf(const Namesakes& namesakes, qsizetype i) const {
    if (i < 0 || i >= namesakes.m_positions.size())
        return std::nullopt;
    qint64& seconds = m_times[size_t(namesakes.m_positions[i])];
    if (seconds == kUnread) {
        seconds = readTime(targetPath(namesakes.m_names[i]));
        --m_unknown;
    }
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
