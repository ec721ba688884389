/*
 * Names the interface font and moves the slow font start-up to background threads, in two steps:
 * listFonts waits for the future of readFontConfiguration before it fills Qt's font database.
 */
#include "components/application/UiFont.h"

#include <QFontDatabase>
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

std::shared_future<void> readFontConfiguration() {
    // Qt's font database starts with FcInit too, which then finds the work done.
    return std::async(std::launch::async, [] { FcInit(); }).share();
}

std::future<void> listFonts(std::shared_future<void> configuration) {
    // Keep the returned future: one made by std::async blocks in its destructor until the thread
    // is done.
    return std::async(std::launch::async, [configuration = std::move(configuration)] {
        configuration.wait();
        QFontDatabase::families();
    });
}
