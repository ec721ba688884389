#include "components/application/Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>

bool installJapaneseTranslations() {
    // Owned by the application, so it goes with it and a later application loads anew.
    static QPointer<QTranslator> installed;
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr)
        return false;
    if (installed != nullptr)
        return true;
    // The window speaks Japanese whatever the system locale is; file type names follow it.
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
    auto translator = new QTranslator(app);
    if (!translator->load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qtbase"),
                          QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    installed = translator;
    return true;
}
