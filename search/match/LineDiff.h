#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include "components/files/paths/SameContent.h"

#include <atomic>
#include <optional>

// The line diff of the comparison window: a file's bytes as lines of text when they are text,
// and the lines only in the target (removed) or only in the found file (added), with unchanged
// runs folded to a few lines of context around each change.
namespace LineDiff {

// Larger files are not read as text.
constexpr qint64 kMaxTextBytes = 4 * 1024 * 1024;
constexpr int kContextLines = 3;

// The lines of a text that decodes cleanly as UTF-8 or else as code page 932, line ends (LF or
// CR LF) taken off; nothing for any other bytes (a NUL byte makes them binary).
std::optional<QStringList> textLines(const QByteArray& bytes);

struct Line {
    enum Kind { Same, Removed, Added, Folded } kind = Same;
    int targetLine = 0; // 1-based; 0 where the line is not in the target
    int foundLine = 0;  // 1-based; 0 where it is not in the found file
    QString text;       // for Folded, empty: `folded` lines left out
    int folded = 0;
};

// The lines from `target` to `found`, shortest edit first.
QList<Line> diff(const QStringList& target, const QStringList& found, int context = kContextLines);

// One line of text per diff line: the mark ("-", "+" or a space), the target's and the found
// file's line numbers, the text; a fold as "… N 行省略 …".
QString lineText(const Line& line);

// The whole comparison of a target file and a found file: the byte comparison, and the diff of
// their lines where both are text and they differ.
struct Comparison {
    SameContent::Outcome outcome;
    std::optional<QList<Line>> lines;
};
Comparison compareFiles(const QString& targetPath, const QString& foundPath,
                        const std::atomic<bool>* stop = nullptr);

} // namespace LineDiff
