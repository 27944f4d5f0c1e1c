// Tavrik: proof-reading of a transcript with timecodes.
#include <QApplication>

#include "AppFont.h"
#include "DocumentCommands.h"
#include "QtTranslation.h"
#include "TForm1.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tavrik"));
    tavrik::app::installApplicationFont();
    tavrik::app::installQtTranslation();

    tavrik::app::TForm1 form1;
    form1.show();
    // `tavrik FILE` opens the file as "Открыть файл…" would.
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() > 1) {
        form1.documents()->openFile(arguments.at(1));
    }
    return QApplication::exec();
}
