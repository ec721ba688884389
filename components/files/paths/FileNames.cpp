#include "components/files/paths/FileNames.h"

#include <cerrno>
#include <iconv.h>

namespace FileNames {

namespace {

constexpr char16_t kEscapeBase = 0xDC00;

bool isContinuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// The length of the valid UTF-8 sequence at p[0] (at most `left` bytes there) and its code
// point; 0 when no valid sequence starts there (overlong forms, surrogates and values past
// U+10FFFF are not valid).
int sequenceAt(const unsigned char* p, qsizetype left, char32_t& code) {
    const unsigned char c = p[0];
    int length = 0;
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
        code = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        code = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        code = c & 0x07;
    } else {
        return 0;
    }
    if (left < length)
        return 0;
    for (int i = 1; i < length; ++i) {
        if (!isContinuation(p[i]))
            return 0;
        code = (code << 6) | (p[i] & 0x3F);
    }
    if (length == 3 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF)))
        return 0;
    if (length == 4 && (code < 0x10000 || code > 0x10FFFF))
        return 0;
    return length;
}

// One iconv handle per thread: the walk's workers ask too, and a handle is not to be shared.
class Cp932Decoder final {
public:
    Cp932Decoder()
        : m_handle(iconv_open("UTF-8", "CP932")) {}
    ~Cp932Decoder() {
        if (valid())
            iconv_close(m_handle);
    }
    Q_DISABLE_COPY_MOVE(Cp932Decoder)

    std::optional<QString> decode(QByteArrayView bytes) {
        if (!valid())
            return std::nullopt;
        iconv(m_handle, nullptr, nullptr, nullptr, nullptr);
        // A byte of code page 932 never takes more than three bytes of UTF-8.
        QByteArray output(bytes.size() * 3 + 4, Qt::Uninitialized);
        char* in = const_cast<char*>(bytes.data());
        size_t inLeft = size_t(bytes.size());
        char* out = output.data();
        size_t outLeft = size_t(output.size());
        if (iconv(m_handle, &in, &inLeft, &out, &outLeft) == size_t(-1) || inLeft != 0 ||
            iconv(m_handle, nullptr, nullptr, &out, &outLeft) == size_t(-1))
            return std::nullopt;
        return QString::fromUtf8(output.constData(), out - output.constData());
    }

private:
    bool valid() const { return m_handle != reinterpret_cast<iconv_t>(-1); }
    iconv_t m_handle;
};

// The name with each escape written as "\xFF".
QString withEscapesShown(QStringView name) {
    static const char digits[] = "0123456789ABCDEF";
    QString shown;
    shown.reserve(name.size() + 8);
    for (const QChar c : name) {
        if (!isEscape(c)) {
            shown.append(c);
            continue;
        }
        const unsigned byte = c.unicode() - kEscapeBase;
        shown.append(u"\\x");
        shown.append(QLatin1Char(digits[byte >> 4]));
        shown.append(QLatin1Char(digits[byte & 0xF]));
    }
    return shown;
}

QString displayName(QStringView name) {
    if (std::optional<QString> text = fromCodePage932(toBytes(name)))
        return *text;
    return withEscapesShown(name);
}

// Applies `part` to each component of a path that holds escapes and keeps the others as they are.
template <typename Part> QString byComponent(QStringView path, Part part) {
    QString out;
    out.reserve(path.size());
    qsizetype from = 0;
    while (from <= path.size()) {
        qsizetype slash = path.indexOf(u'/', from);
        if (slash < 0)
            slash = path.size();
        const QStringView component = path.mid(from, slash - from);
        out.append(part(component));
        if (slash < path.size())
            out.append(u'/');
        from = slash + 1;
    }
    return out;
}

// Names compared ignoring letter case, ties by exact text. Over an ASCII stretch the letters fold
// as QString::compare folds them, without its table lookups; from the first other character on,
// QString::compare decides.
int plainCompare(const QString& a, const QString& b, bool& reachedOther) {
    const qsizetype common = std::min(a.size(), b.size());
    const char16_t* pa = reinterpret_cast<const char16_t*>(a.constData());
    const char16_t* pb = reinterpret_cast<const char16_t*>(b.constData());
    reachedOther = false;
    for (qsizetype i = 0; i < common; ++i) {
        char16_t ca = pa[i];
        char16_t cb = pb[i];
        if (ca >= 0x80 || cb >= 0x80) {
            reachedOther = true;
            return QStringView(a).mid(i).compare(QStringView(b).mid(i), Qt::CaseInsensitive);
        }
        if (ca >= u'A' && ca <= u'Z')
            ca += u'a' - u'A';
        if (cb >= u'A' && cb <= u'Z')
            cb += u'a' - u'A';
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool plainLess(const QString& a, const QString& b, bool& reachedOther) {
    const int folded = plainCompare(a, b, reachedOther);
    return folded != 0 ? folded < 0 : a < b;
}

} // namespace

QString fromBytes(QByteArrayView bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype size = bytes.size();
    qsizetype i = 0;
    while (i < size && p[i] < 0x80)
        ++i;
    if (i == size)
        return QString::fromLatin1(bytes.data(), size);

    // Every byte gives at most one UTF-16 unit (four bytes give a pair).
    QString text(size, Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    for (qsizetype k = 0; k < i; ++k)
        *out++ = p[k];
    while (i < size) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            *out++ = c;
            ++i;
            continue;
        }
        char32_t code = 0;
        const int length = sequenceAt(p + i, size - i, code);
        if (length == 0) {
            *out++ = char16_t(kEscapeBase + c);
            ++i;
            continue;
        }
        if (code >= 0x10000) {
            *out++ = char16_t(0xD800 + ((code - 0x10000) >> 10));
            *out++ = char16_t(0xDC00 + ((code - 0x10000) & 0x3FF));
        } else {
            *out++ = char16_t(code);
        }
        i += length;
    }
    text.truncate(out - reinterpret_cast<const char16_t*>(text.constData()));
    return text;
}

QByteArray toBytes(QStringView text) {
    if (isAscii(text))
        return text.toLatin1();
    QByteArray bytes;
    bytes.reserve(text.size() * 3);
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char32_t c = text[i].unicode();
        if (c < 0x80) {
            bytes.append(char(c));
        } else if (c < 0x800) {
            bytes.append(char(0xC0 | (c >> 6)));
            bytes.append(char(0x80 | (c & 0x3F)));
        } else if (c >= 0xD800 && c <= 0xDBFF && i + 1 < size && text[i + 1].isLowSurrogate()) {
            const char32_t code = 0x10000 + ((c - 0xD800) << 10) + (text[++i].unicode() - 0xDC00);
            bytes.append(char(0xF0 | (code >> 18)));
            bytes.append(char(0x80 | ((code >> 12) & 0x3F)));
            bytes.append(char(0x80 | ((code >> 6) & 0x3F)));
            bytes.append(char(0x80 | (code & 0x3F)));
        } else if (isEscape(QChar(char16_t(c)))) {
            bytes.append(char(c - kEscapeBase));
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            // A lone surrogate no name gives: written as U+FFFD, as Qt would.
            bytes.append("\xEF\xBF\xBD");
        } else {
            bytes.append(char(0xE0 | (c >> 12)));
            bytes.append(char(0x80 | ((c >> 6) & 0x3F)));
            bytes.append(char(0x80 | (c & 0x3F)));
        }
    }
    return bytes;
}

std::optional<QString> fromCodePage932(QByteArrayView bytes) {
    thread_local Cp932Decoder decoder;
    return decoder.decode(bytes);
}

QString displayText(const QString& text) {
    if (!hasEscapes(text))
        return text;
    return byComponent(text, [](QStringView component) {
        return hasEscapes(component) ? displayName(component) : component.toString();
    });
}

bool isDecodable(QStringView name) {
    return !hasEscapes(name) || fromCodePage932(toBytes(name)).has_value();
}

QString namesakeKey(const QString& name, Qt::CaseSensitivity sensitivity) {
    const bool ignoreCase = sensitivity == Qt::CaseInsensitive;
    if (!hasEscapes(name))
        return ignoreCase ? name.toCaseFolded() : name;
    if (std::optional<QString> text = fromCodePage932(toBytes(name)))
        return ignoreCase ? text->toCaseFolded() : *text;
    return name;
}

QString upperKey(const QString& path) {
    if (!hasEscapes(path))
        return path.toUpper();
    return byComponent(path, [](QStringView component) {
        if (!hasEscapes(component))
            return component.toString().toUpper();
        if (std::optional<QString> text = fromCodePage932(toBytes(component)))
            return text->toUpper();
        return component.toString();
    });
}

bool nameLess(const QString& a, const QString& b) {
    // Sorts call this for every pair they weigh: the displayed texts are made only for names that
    // hold escapes, and only when their leading ASCII letters do not already decide (an escape
    // never changes what comes before it).
    bool reachedOther = false;
    const bool less = plainLess(a, b, reachedOther);
    if (!reachedOther || (!hasEscapes(a) && !hasEscapes(b)))
        return less;
    const QString shownA = displayText(a);
    const QString shownB = displayText(b);
    if (shownA == shownB)
        return a < b;
    return plainLess(shownA, shownB, reachedOther);
}

} // namespace FileNames
