#include "components/base/FileNames.h"

namespace FileNames {

bool nameLess(const QString& a, const QString& b) {
    // Sorts call this for every pair they weigh. Over an ASCII stretch the letters fold as
    // QString::compare folds them, without its table lookups; from the first other character on,
    // QString::compare decides.
    const qsizetype common = std::min(a.size(), b.size());
    const char16_t* pa = reinterpret_cast<const char16_t*>(a.constData());
    const char16_t* pb = reinterpret_cast<const char16_t*>(b.constData());
    int folded = 0;
    qsizetype i = 0;
    for (; i < common; ++i) {
        char16_t ca = pa[i];
        char16_t cb = pb[i];
        if (ca >= 0x80 || cb >= 0x80)
            break;
        if (ca >= u'A' && ca <= u'Z')
            ca += u'a' - u'A';
        if (cb >= u'A' && cb <= u'Z')
            cb += u'a' - u'A';
        if (ca != cb) {
            folded = ca < cb ? -1 : 1;
            break;
        }
    }
    if (folded == 0 && i < common)
        folded = QStringView(a).mid(i).compare(QStringView(b).mid(i), Qt::CaseInsensitive);
    else if (folded == 0)
        folded = a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
    return folded != 0 ? folded < 0 : a < b;
}

} // namespace FileNames
