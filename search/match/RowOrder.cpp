#include "search/match/RowOrder.h"

#include <QChar>
#include <QHashFunctions>

#include <system_error>
#include <thread>

namespace RowOrder {

namespace {

// Below this many rows a part costs less than the thread it would take.
constexpr size_t kRowsPerTask = 8192;
constexpr size_t kMostTasks = 8;

} // namespace

int taskCount(size_t n) {
    const size_t cores = std::max(1U, std::thread::hardware_concurrency());
    return int(std::clamp(n / kRowsPerTask, size_t(1), std::min(cores, kMostTasks)));
}

void runTasks(int tasks, const std::function<void(int)>& task) {
    std::vector<std::jthread> threads;
    threads.reserve(size_t(std::max(tasks - 1, 0)));
    for (int t = 1; t < tasks; ++t) {
        try {
            threads.emplace_back(task, t);
        } catch (const std::system_error&) {
            task(t);
        }
    }
    if (tasks > 0)
        task(0);
}

void forParts(size_t n, const std::function<void(size_t, size_t, int)>& work) {
    const auto parts = size_t(taskCount(n));
    runTasks(int(parts),
             [&](int part) { work(n * size_t(part) / parts, n * size_t(part + 1) / parts, part); });
}

void appendFolded(QStringView text, std::vector<char32_t>& key) {
    // As the compare folds: the unit before decides whether a low surrogate completes a pair.
    char16_t last = 0;
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        char32_t code = unit;
        if (QChar::isLowSurrogate(unit) && QChar::isHighSurrogate(last))
            code = QChar::surrogateToUcs4(last, unit);
        last = unit;
        if (code < 0x80)
            key.push_back(code >= u'A' && code <= u'Z' ? code + (u'a' - u'A') : code);
        else
            key.push_back(QChar::toCaseFolded(code));
    }
}

size_t FoldedKeys::hashOf(std::u32string_view key) {
    return qHashBits(key.data(), key.size() * sizeof(char32_t));
}

std::vector<quint32> FoldedKeys::ranks() const {
    const size_t n = m_keys.size();
    const std::vector<size_t>& hashes = m_hashes;
    // Each text joins the group of the first one with its key: open addressing over the groups.
    size_t cells = 16;
    while (cells < 2 * n)
        cells *= 2;
    std::vector<quint32> table(cells, 0); // a group's number + 1; 0 is an empty cell
    std::vector<quint32> groups(n);
    std::vector<quint32> firsts; // of each group, its first text
    for (size_t i = 0; i < n; ++i) {
        for (size_t c = hashes[i] & (cells - 1);; c = (c + 1) & (cells - 1)) {
            if (table[c] == 0) {
                groups[i] = quint32(firsts.size());
                firsts.push_back(quint32(i));
                table[c] = quint32(firsts.size());
                break;
            }
            const quint32 first = firsts[table[c] - 1];
            if (hashes[first] == hashes[i] && m_keys[first] == m_keys[i]) {
                groups[i] = table[c] - 1;
                break;
            }
        }
    }
    const std::vector<quint32> order = stableOrder(
        firsts.size(), [&](quint32 a, quint32 b) { return less(firsts[a], firsts[b]); });
    std::vector<quint32> places(firsts.size());
    for (size_t k = 0; k < order.size(); ++k)
        places[order[k]] = quint32(k);
    for (quint32& group : groups)
        group = places[group];
    return groups;
}

std::vector<quint32> orderByRanks(const std::vector<quint32>& ranks, bool ascending) {
    const quint32 most = ranks.empty() ? 0 : *std::max_element(ranks.begin(), ranks.end());
    // Where the rows of each rank start, counted from the first rank to come.
    std::vector<size_t> starts(size_t(most) + 2, 0);
    const auto slot = [&](quint32 rank) { return size_t(ascending ? rank : most - rank); };
    for (const quint32 rank : ranks)
        ++starts[slot(rank) + 1];
    std::partial_sum(starts.begin(), starts.end(), starts.begin());
    std::vector<quint32> order(ranks.size());
    for (size_t i = 0; i < ranks.size(); ++i)
        order[starts[slot(ranks[i])]++] = quint32(i);
    return order;
}

} // namespace RowOrder
