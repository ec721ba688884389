#include "update/batch/BatchFile.h"

#include "AppInfo.h"
#include "components/files/paths/FileNames.h"

#include <algorithm>
#include <cerrno>
#include <iconv.h>

namespace BatchFile {

namespace {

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

bool isControl(QChar c) {
    return c.unicode() < 0x20 || c.unicode() == 0x7f;
}

bool holdsControl(QStringView text) {
    return std::any_of(text.begin(), text.end(), isControl);
}

// The interpreter takes a name as a device when the part before its first "." is one, trailing
// spaces aside: "con", "Con.txt" and "nul .tar.gz" all name a device.
bool isDeviceName(QStringView name) {
    QStringView stem = name.left(name.indexOf(u'.'));
    while (stem.endsWith(u' '))
        stem.chop(1);
    for (const char* device : {"CON", "PRN", "AUX", "NUL"}) {
        if (stem.compare(QLatin1StringView(device), Qt::CaseInsensitive) == 0)
            return true;
    }
    return stem.size() == 4 &&
           (stem.startsWith(u"COM", Qt::CaseInsensitive) ||
            stem.startsWith(u"LPT", Qt::CaseInsensitive)) &&
           stem[3] >= u'1' && stem[3] <= u'9';
}

bool isInterpreterSafeName(QStringView name) {
    constexpr QStringView misread = u"\\:*?<>|\"";
    if (name.endsWith(u'.') || name.endsWith(u' '))
        return false;
    return std::none_of(name.begin(), name.end(),
                        [misread](QChar c) { return isControl(c) || misread.contains(c); });
}

} // namespace

bool IsInterpreterSafe(const QString& path) {
    // "Z:" comes before the path.
    if (!path.startsWith(u'/') || path.size() + 2 > MaxPathLength)
        return false;
    const QList<QStringView> names = QStringView(path).mid(1).split(u'/', Qt::SkipEmptyParts);
    return std::all_of(names.begin(), names.end(), isInterpreterSafeName) &&
           (names.isEmpty() || !isDeviceName(names.last()));
}

std::optional<QByteArray> PathBytes(const QString& path) {
    if (!IsInterpreterSafe(path))
        return std::nullopt;
    QString form = QStringLiteral("Z:") + path;
    form.replace(u'/', u'\\').replace(u'%', QStringLiteral("%%"));
    return ToCodePage932(form);
}

std::optional<QByteArray> ToCodePage932(const QString& text) {
    // ASCII has the same codes in code page 932.
    if (FileNames::isAscii(text))
        return text.toLatin1();
    // Bytes that are not UTF-8 (a name in code page 932 from a Windows disk) name no file the
    // command interpreter here can reach: it reads the file system's names as UTF-8, so such a
    // line could only fail. Zelvo.sh copies them by their bytes.
    if (FileNames::hasEscapes(text))
        return std::nullopt;
    const std::optional<QByteArray> encoded = convert("CP932", "UTF-8", text.toUtf8());
    if (!encoded)
        return std::nullopt;
    // glibc maps some characters to look-alikes (U+00A5 to "\", U+301C to U+FF5E); such a text
    // does not come back as it went in, and a path written that way names another file.
    if (FileNames::fromCodePage932(*encoded) != text)
        return std::nullopt;
    return encoded;
}

std::optional<PairLines> Build(const QList<CopyPair>& pairs, const QString& option) {
    // A control character in the option would end the line early or start a command of its own
    // on every line.
    const std::optional<QByteArray> optionBytes =
        holdsControl(option) ? std::nullopt : ToCodePage932(option);
    if (!optionBytes)
        return std::nullopt;
    PairLines content;
    for (const CopyPair& pair : pairs) {
        const std::optional<QByteArray> source = PathBytes(pair.source);
        const std::optional<QByteArray> target = PathBytes(pair.target);
        QByteArray line;
        if (source && target)
            line = "XCOPY \"" + *source + "\" \"" + *target + "\" /D " + *optionBytes;
        if (line.isEmpty() || line.size() > MaxLineLength) {
            if (content.leftOut == 0)
                content.firstLeftOut = source && !target ? pair.target : pair.source;
            ++content.leftOut;
            continue;
        }
        content.bytes += line + "\r\n";
    }
    content.bytes += "PAUSE\r\n";
    return content;
}

QString FileName() {
    return QString::fromUtf8(AppInfo::ExeName) + QStringLiteral(".bat");
}

} // namespace BatchFile
