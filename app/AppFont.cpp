/*
 * Loads one font file into Qt's font database if it exists and sets the application font once per
 * process, from the family name that file reports or, failing that, from the plain name.
 */
#include "AppFont.h"

#include <QApplication>
#include <QFile>
#include <QFont>
#include <QFontDatabase>

namespace tavrik::app {

namespace {
const char* const kTahomaPath = "/usr/share/wine/fonts/tahoma.ttf";
}

void installApplicationFont() {
    static bool installed = false;
    if (installed) {
        return;
    }
    installed = true;

    QString family = QStringLiteral("Tahoma");
    if (QFile::exists(QString::fromLatin1(kTahomaPath))) {
        const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(kTahomaPath));
        // addApplicationFont() returns -1 on failure; the default family then stays.
        if (id >= 0) {
            const QStringList families = QFontDatabase::applicationFontFamilies(id);
            if (!families.isEmpty()) {
                family = families.first();
            }
        }
    }
    QFont font(family);
    font.setPixelSize(11);
    QApplication::setFont(font);
}

}  // namespace tavrik::app
