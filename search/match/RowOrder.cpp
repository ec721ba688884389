#include "search/match/RowOrder.h"

#include <QChar>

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

} // namespace RowOrder
