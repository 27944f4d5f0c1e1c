// Tavrik: proof-reading of a transcript with timecodes.
#include <QApplication>

#include "AppFont.h"
#include "TForm1.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tavrik"));
    tavrik::app::installApplicationFont();

    tavrik::app::TForm1 form1;
    form1.show();
    return QApplication::exec();
}
