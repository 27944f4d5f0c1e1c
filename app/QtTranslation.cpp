/*
 * Loads Qt's Russian texts once per process and hands them to the application, which also owns the
 * translator object.
 */
#include "QtTranslation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace tavrik::app {

bool installQtTranslation() {
    static QTranslator* installed = nullptr;
    if (installed != nullptr) {
        return true;
    }
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("qtbase"),
                          QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    // Set only on success, so a call after a failed load tries again.
    installed = translator;
    return true;
}

}  // namespace tavrik::app
