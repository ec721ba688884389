#pragma once

#include <QString>
#include <QStringView>

#include <algorithm>
#include <functional>
#include <numeric>
#include <string_view>
#include <vector>

// How the result list orders 100,000 rows and more within a pause the window can take: keys made
// once per row rather than at every comparison, and the work split among threads.
namespace RowOrder {

// How many parts work over n rows is split into: one below a few thousand rows, a part per core
// above, at most eight.
int taskCount(size_t n);
// Runs task(0) to task(tasks - 1), each but the first on a thread of its own (on this one where
// no thread is to be had), and returns when all have ended.
void runTasks(int tasks, const std::function<void(int)>& task);
// Runs work(from, to, part) for the taskCount(n) parts of [0, n) at once, as runTasks does.
void forParts(size_t n, const std::function<void(size_t from, size_t to, int part)>& work);

// A text as QString::compare(..., Qt::CaseInsensitive) sees it: every UTF-16 unit case-folded, a
// low surrogate after a high one as the code point of the pair, so that the plain order of two
// such keys is that compare's order of their texts.
void appendFolded(QStringView text, std::vector<char32_t>& key);

// The keys of texts 0 to n-1; textOf(i) is called on several threads at once.
class FoldedKeys final {
public:
    template <typename TextOf> FoldedKeys(size_t n, const TextOf& textOf);

    // <0, 0 or >0, as QString::compare(textOf(a), textOf(b), Qt::CaseInsensitive).
    int compare(size_t a, size_t b) const { return m_keys[a].compare(m_keys[b]); }
    bool less(size_t a, size_t b) const { return compare(a, b) < 0; }
    // The place of each text among the distinct ones in their order: equal texts share theirs.
    // Rows of a search repeat their names, so only the distinct ones are sorted.
    std::vector<quint32> ranks() const;

private:
    static size_t hashOf(std::u32string_view key);

    std::vector<std::vector<char32_t>> m_parts; // the units of each task's texts, end to end
    std::vector<std::u32string_view> m_keys;
    std::vector<size_t> m_hashes;
};

// 0 to n-1 in a stable order by `less`, sorted in parts on several threads and merged.
template <typename Less> std::vector<quint32> stableOrder(size_t n, const Less& less);

// 0 to n-1 in the order of their ranks, those of equal rank as they were.
std::vector<quint32> orderByRanks(const std::vector<quint32>& ranks, bool ascending);

// The place of each of n texts in their order ignoring letter case; equal texts share theirs.
template <typename TextOf> std::vector<quint32> ranksOf(size_t n, const TextOf& textOf) {
    return FoldedKeys(n, textOf).ranks();
}

template <typename TextOf> FoldedKeys::FoldedKeys(size_t n, const TextOf& textOf) {
    m_parts.resize(size_t(taskCount(n)));
    m_keys.resize(n);
    m_hashes.resize(n);
    forParts(n, [&](size_t from, size_t to, int part) {
        std::vector<char32_t>& units = m_parts[size_t(part)];
        std::vector<size_t> ends(to - from);
        for (size_t i = from; i < to; ++i) {
            appendFolded(textOf(i), units);
            ends[i - from] = units.size();
        }
        // The units stay where they are from here on.
        size_t start = 0;
        for (size_t i = from; i < to; ++i) {
            m_keys[i] = std::u32string_view(units.data() + start, ends[i - from] - start);
            m_hashes[i] = hashOf(m_keys[i]);
            start = ends[i - from];
        }
    });
}

template <typename Less> std::vector<quint32> stableOrder(size_t n, const Less& less) {
    std::vector<quint32> order(n);
    std::iota(order.begin(), order.end(), quint32(0));
    const int tasks = taskCount(n);
    std::vector<size_t> bounds(size_t(tasks) + 1);
    for (size_t t = 0; t < bounds.size(); ++t)
        bounds[t] = n * t / size_t(tasks);
    runTasks(tasks, [&](int t) {
        std::stable_sort(order.begin() + qsizetype(bounds[size_t(t)]),
                         order.begin() + qsizetype(bounds[size_t(t) + 1]), less);
    });
    // Neighbouring parts merge in pairs, the earlier part first among equals: stable as a whole.
    std::vector<quint32> merged(n);
    for (size_t width = 1; width < size_t(tasks); width *= 2) {
        const size_t pairs = (size_t(tasks) + 2 * width - 1) / (2 * width);
        runTasks(int(pairs), [&](int p) {
            const size_t first = size_t(p) * 2 * width;
            const auto at = [&](size_t part) {
                return qsizetype(bounds[std::min(part, size_t(tasks))]);
            };
            std::merge(order.begin() + at(first), order.begin() + at(first + width),
                       order.begin() + at(first + width), order.begin() + at(first + 2 * width),
                       merged.begin() + at(first), less);
        });
        order.swap(merged);
    }
    return order;
}

} // namespace RowOrder
