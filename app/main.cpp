// Tavrik: proof-reading of a transcript with timecodes.
#include <QApplication>

#include "AppFont.h"
#include "DocumentCommands.h"
#include "PlayerCommands.h"
#include "QtTranslation.h"
#include "TForm1.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tavrik"));
    tavrik::app::installApplicationFont();
    tavrik::app::installQtTranslation();

    tavrik::app::TForm1 form1;
    form1.show();
    // `tavrik FILE` opens the file as "Открыть файл…" would, and `tavrik FILE
    // RECORDING` the recording beside it; a recording alone opens the player.
    const QStringList arguments = QApplication::arguments();
    for (qsizetype i = 1; i < arguments.size() && i <= 2; ++i) {
        if (tavrik::app::PlayerCommands::isRecordingFile(arguments.at(i))) {
            form1.playerCommands()->openRecording(arguments.at(i));
        } else if (i == 1) {
            form1.documents()->openFile(arguments.at(i));
        }
    }
    return QApplication::exec();
}
