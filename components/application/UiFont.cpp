#include "components/application/UiFont.h"

#include <QString>
#include <QStringList>

#include <fontconfig/fontconfig.h>

QFont uiFont() {
    QFont font;
    font.setFamilies({QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("IPAPGothic"),
                      QStringLiteral("IPAGothic"), QStringLiteral("Noto Sans CJK JP"),
                      QStringLiteral("Sans Serif")});
    font.setPointSize(9);
    return font;
}

std::future<void> readFontConfiguration() {
    // Qt's font database starts with FcInit too, which then finds the work done.
    return std::async(std::launch::async, [] { FcInit(); });
}
