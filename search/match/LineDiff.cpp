/*
 * Turns two files into a line diff ready to show as text. compareFiles compares the bytes first
 * and goes on to lines only when both files could be read and differ. textLines then decodes each
 * side, and diff builds an edit script over the two lists and folds the unchanged stretches away
 * from any change. lineText renders one entry of that result.
 */
#include "search/match/LineDiff.h"

#include "components/files/paths/FileNames.h"

#include <QHash>
#include <QStringDecoder>

#include <dtl/dtl.hpp>

#include <algorithm>
#include <string>
#include <vector>

namespace LineDiff {

std::optional<QStringList> textLines(const QByteArray& bytes) {
    if (bytes.size() > kMaxTextBytes || bytes.contains('\0'))
        return std::nullopt;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // Taking the result as a QString makes the decoding happen here: decode returns a lazy object,
    // and hasError tells nothing about these bytes until that object is converted.
    QString text = utf8.decode(bytes);
    if (utf8.hasError()) {
        std::optional<QString> cp932 = FileNames::fromCodePage932(bytes);
        if (!cp932)
            return std::nullopt;
        text = std::move(*cp932);
    }
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    QStringList lines = text.split(QLatin1Char('\n'));
    // "a\nb\n" splits into "a", "b" and "", and the last is dropped; empty bytes give no lines at
    // all. Texts with and without the final line end therefore yield the same lines.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast(); // the end of the last line, not a line of its own
    for (QString& line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    return lines;
}

namespace {

// The edit script over numbers standing for the lines: equal lines, equal numbers.
std::vector<Line> editScript(const QStringList& target, const QStringList& found) {
    // One table serves both lists, so a line present in both gets the same number and dtl compares
    // ints instead of strings. Numbers count up from 0 in order of first appearance.
    QHash<QString, int> numbers;
    auto numbered = [&numbers](const QStringList& lines) {
        std::vector<int> out;
        out.reserve(size_t(lines.size()));
        for (const QString& line : lines) {
            auto at = numbers.constFind(line);
            if (at == numbers.constEnd())
                at = numbers.insert(line, int(numbers.size()));
            out.push_back(*at);
        }
        return out;
    };
    const std::vector<int> a = numbered(target);
    const std::vector<int> b = numbered(found);

    dtl::Diff<int, std::vector<int>> d(a, b);
    d.onHuge();
    d.compose();
    std::vector<Line> script;
    for (const auto& [element, info] : d.getSes().getSequence()) {
        Line line;
        switch (info.type) {
        case dtl::SES_DELETE:
            line.kind = Line::Removed;
            // dtl counts positions from 1, so the index is stored as it is and lowered by one to
            // reach the text.
            line.targetLine = int(info.beforeIdx);
            line.text = target[info.beforeIdx - 1];
            break;
        case dtl::SES_ADD:
            line.kind = Line::Added;
            line.foundLine = int(info.afterIdx);
            line.text = found[info.afterIdx - 1];
            break;
        default:
            line.targetLine = int(info.beforeIdx);
            line.foundLine = int(info.afterIdx);
            line.text = target[info.beforeIdx - 1];
            break;
        }
        script.push_back(std::move(line));
    }
    // Within each run of changes the target's lines come first, as they are read: old, then new.
    for (auto run = script.begin(); run != script.end();) {
        // On a Same line the run is empty and the loop steps past that line. The partition is
        // stable, so line numbers keep ascending on each side: Added 1, Removed 1, Added 2 becomes
        // Removed 1, Added 1, Added 2.
        auto end =
            std::find_if(run, script.end(), [](const Line& l) { return l.kind == Line::Same; });
        std::stable_partition(run, end, [](const Line& l) { return l.kind == Line::Removed; });
        run = end == script.end() ? end : end + 1;
    }
    return script;
}

} // namespace

QList<Line> diff(const QStringList& target, const QStringList& found, int context) {
    const std::vector<Line> script = editScript(target, found);
    const auto n = qsizetype(script.size());
    // Each unchanged line within `context` lines of a change stays; the rest fold.
    std::vector<bool> keep(size_t(n), false);
    for (qsizetype i = 0; i < n; ++i) {
        if (script[size_t(i)].kind == Line::Same)
            continue;
        // With a context of 3 and a lone change at index 5 of 10, indexes 2 to 8 stay, leaving a
        // fold of 2 lines before and one of 1 line after.
        for (qsizetype j = std::max<qsizetype>(0, i - context);
             j <= std::min<qsizetype>(n - 1, i + context); ++j)
            keep[size_t(j)] = true;
    }
    QList<Line> out;
    for (qsizetype i = 0; i < n;) {
        if (keep[size_t(i)]) {
            out.append(script[size_t(i++)]);
            continue;
        }
        Line fold;
        fold.kind = Line::Folded;
        while (i < n && !keep[size_t(i)]) {
            ++fold.folded;
            ++i;
        }
        out.append(fold);
    }
    return out;
}

QString lineText(const Line& line) {
    auto number = [](int n) {
        // 0 becomes six blanks, so the text stays aligned whichever side lacks the line.
        return n > 0 ? QString::number(n).rightJustified(6) : QString(6, QLatin1Char(' '));
    };
    switch (line.kind) {
    case Line::Folded:
        return QStringLiteral("        … %1 行省略 …").arg(line.folded);
    case Line::Removed:
        return QStringLiteral("- ") + number(line.targetLine) + QLatin1Char(' ') + number(0) +
               QStringLiteral("  ") + line.text;
    case Line::Added:
        return QStringLiteral("+ ") + number(0) + QLatin1Char(' ') + number(line.foundLine) +
               QStringLiteral("  ") + line.text;
    default:
        return QStringLiteral("  ") + number(line.targetLine) + QLatin1Char(' ') +
               number(line.foundLine) + QStringLiteral("  ") + line.text;
    }
}

Comparison compareFiles(const QString& targetPath, const QString& foundPath,
                        const std::atomic<bool>* stop) {
    Comparison comparison{SameContent::compare(targetPath, foundPath, stop), std::nullopt};
    if (!comparison.outcome.readable || comparison.outcome.same)
        return comparison;
    const std::optional<QByteArray> target = SameContent::readUpTo(targetPath, kMaxTextBytes);
    const std::optional<QByteArray> found = SameContent::readUpTo(foundPath, kMaxTextBytes);
    const std::optional<QStringList> targetLines = target ? textLines(*target) : std::nullopt;
    const std::optional<QStringList> foundLines = found ? textLines(*found) : std::nullopt;
    // The lines stay unset unless both sides decode. Files that differ only in line ends or a
    // leading U+FEFF still reach diff, and come out with no Removed or Added line.
    if (targetLines && foundLines)
        comparison.lines = diff(*targetLines, *foundLines);
    return comparison;
}

} // namespace LineDiff
