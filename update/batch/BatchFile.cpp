#include "update/batch/BatchFile.h"

#include "AppInfo.h"
#include "components/base/FileNames.h"

#include <QDir>
#include <QSaveFile>

#include <cerrno>
#include <iconv.h>

namespace BatchFile {

namespace {

const QString CreatedText = QStringLiteral("バッチファイルを作成しました");
const QString FailedText = QStringLiteral("バッチファイルを作成できませんでした");

// One conversion of glibc's iconv; nothing when the conversion is unknown or a character has no
// code in the target set.
std::optional<QByteArray> convert(const char* to, const char* from, const QByteArray& input) {
    iconv_t handle = iconv_open(to, from);
    if (handle == reinterpret_cast<iconv_t>(-1))
        return std::nullopt;
    QByteArray output(input.size() * 4 + 16, Qt::Uninitialized);
    char* in = const_cast<char*>(input.constData());
    size_t inLeft = static_cast<size_t>(input.size());
    char* out = output.data();
    size_t outLeft = static_cast<size_t>(output.size());
    bool ok = true;
    while (inLeft > 0) {
        if (iconv(handle, &in, &inLeft, &out, &outLeft) != static_cast<size_t>(-1))
            continue;
        if (errno != E2BIG) {
            ok = false; // EILSEQ or EINVAL: a character without a code, or a cut sequence
            break;
        }
        const qsizetype used = out - output.data();
        output.resize(output.size() * 2);
        out = output.data() + used;
        outLeft = static_cast<size_t>(output.size() - used);
    }
    if (ok && iconv(handle, nullptr, nullptr, &out, &outLeft) == static_cast<size_t>(-1))
        ok = false;
    const qsizetype used = out - output.data();
    iconv_close(handle);
    if (!ok)
        return std::nullopt;
    output.truncate(used);
    return output;
}

// The text in code page 932, only where every character has a code of its own there.
std::optional<QByteArray> textToCodePage932(const QString& text) {
    if (FileNames::isAscii(text))
        return text.toLatin1();
    const std::optional<QByteArray> encoded = convert("CP932", "UTF-8", text.toUtf8());
    if (!encoded)
        return std::nullopt;
    // glibc maps some characters to look-alikes (U+00A5 to "\", U+301C to U+FF5E); such a text
    // does not come back as it went in, and a path written that way names another file.
    const std::optional<QByteArray> back = convert("UTF-8", "CP932", *encoded);
    if (!back || QString::fromUtf8(*back) != text)
        return std::nullopt;
    return encoded;
}

bool holdsLineBreakOrNul(const QString& text) {
    return text.contains(u'\r') || text.contains(u'\n') || text.contains(QChar(u'\0'));
}

} // namespace

QList<Pair> MatchPairs(const QList<ResultRowData>& rows, const QStringList& targetNames,
                       const QString& folder) {
    QList<Pair> pairs;
    for (const RowPair& pair : FindPairs(rows, targetNames, Qt::CaseSensitive))
        pairs.append({rows[pair.row].key, FileNames::join(folder, targetNames[pair.target])});
    return pairs;
}

QString CommandLine(const Pair& pair, const QString& option) {
    auto escaped = [](QString path) { return path.replace(u'%', QStringLiteral("%%")); };
    return QStringLiteral("XCOPY \"") + escaped(pair.source) + QStringLiteral("\" \"") +
           escaped(pair.target) + QStringLiteral("\" /D ") + option;
}

std::optional<QByteArray> ToCodePage932(const QString& text) {
    // ASCII has the same codes in code page 932.
    if (FileNames::isAscii(text))
        return text.toLatin1();
    if (!FileNames::hasEscapes(text))
        return textToCodePage932(text);
    // A name in code page 932 bytes is already what the interpreter reads; the rest of the path,
    // folders in UTF-8 among them, is converted one component at a time.
    QByteArray bytes;
    bool first = true;
    for (const QStringView component : QStringView(text).split(u'/')) {
        std::optional<QByteArray> converted;
        if (!FileNames::hasEscapes(component))
            converted = textToCodePage932(component.toString());
        else if (FileNames::fromCodePage932(FileNames::toBytes(component)))
            converted = FileNames::toBytes(component);
        if (!converted)
            return std::nullopt;
        if (!first)
            bytes += '/';
        first = false;
        bytes += *converted;
    }
    return bytes;
}

bool IsWritablePath(const QString& path) {
    return !path.contains(u'"') && !holdsLineBreakOrNul(path) && ToCodePage932(path).has_value();
}

Content Build(const QList<Pair>& pairs, const QString& option) {
    Content content;
    // A line break in the option would start a command of its own on every line.
    if (holdsLineBreakOrNul(option) || !ToCodePage932(option)) {
        content.optionUnwritable = true;
        return content;
    }
    for (const Pair& pair : pairs) {
        std::optional<QByteArray> line;
        if (IsWritablePath(pair.source) && IsWritablePath(pair.target))
            line = ToCodePage932(CommandLine(pair, option));
        if (!line) {
            if (content.leftOut == 0)
                content.firstLeftOut = IsWritablePath(pair.source) ? pair.target : pair.source;
            ++content.leftOut;
            continue;
        }
        content.bytes += *line + "\r\n";
    }
    content.bytes += "PAUSE\r\n";
    return content;
}

QString FileName() {
    return QString::fromUtf8(AppInfo::ExeName) + QStringLiteral(".bat");
}

QString Write(const QString& folder, const QByteArray& bytes) {
    if (!QDir().mkpath(folder))
        return QStringLiteral("フォルダ %1 を作成できません。").arg(folder);
    QSaveFile file(FileNames::join(folder, FileName()));
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    file.write(bytes);
    // A failed write shows at commit, which then leaves any earlier file as it was.
    if (!file.commit())
        return file.errorString();
    return {};
}

Outcome Create(const QString& desktopFolder, const QList<Pair>& pairs, const QString& option) {
    Outcome outcome;
    outcome.style = 48;
    outcome.info = FailedText;
    // Without a desktop folder there is no sensible place: the root folder is not one.
    if (desktopFolder.isEmpty()) {
        outcome.message =
            FailedText + QStringLiteral("\nデスクトップフォルダの場所が分かりません。");
        return outcome;
    }
    outcome.path = FileNames::join(desktopFolder, FileName());
    const Content content = Build(pairs, option);
    if (content.optionUnwritable) {
        outcome.message = FailedText +
                          QStringLiteral("\nXCOPYオプションにバッチファイルに書けない文字"
                                         "（改行、またはシフトJISにない文字）があります。\n") +
                          option;
        return outcome;
    }
    if (const QString error = Write(desktopFolder, content.bytes); !error.isEmpty()) {
        outcome.message = FailedText + u'\n' + outcome.path + u'\n' + error;
        return outcome;
    }
    outcome.written = true;
    outcome.info = CreatedText;
    outcome.message = CreatedText;
    outcome.style = 64;
    if (content.leftOut > 0) {
        outcome.message +=
            QStringLiteral("\nバッチファイルに書けない文字（\"、改行、またはシフトJISにない文字）"
                           "を含むため、%1 件を除きました。\n最初の1件: %2")
                .arg(content.leftOut)
                .arg(FileNames::displayText(content.firstLeftOut));
        outcome.style = 48;
    }
    return outcome;
}

} // namespace BatchFile
