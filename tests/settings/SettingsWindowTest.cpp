// The window's use of Settings.ini and of the character counts: what a run
// leaves in the file, a write that fails at program end, and the counts in
// the status bar while the user types.
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>
#include <vector>

#include "CommandPanel.h"
#include "FileDialogs.h"
#include "IntegerEdit.h"
#include "MessageBoxes.h"
#include "SourceEditor.h"
#include "StatusBar.h"
#include "TForm1.h"
#include "WindowFixture.h"

using tavrik::app::BoxKind;
using tavrik::app::TForm1;

namespace {

QByteArray readBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

}  // namespace

class SettingsWindowTest : public QObject, private tavrik::test::WindowFixture {
    Q_OBJECT

  private:
    std::vector<std::pair<BoxKind, QString>> boxes_;

  private slots:
    void initTestCase() {
        tavrik::app::setMessageBoxHook(
            [this](BoxKind kind, const QString& text) { boxes_.emplace_back(kind, text); });
        // The typed text is not to be saved when the window closes.
        tavrik::app::setSaveQuestionHook(
            [](const QString&) { return tavrik::app::SaveAnswer::No; });
    }
    void cleanupTestCase() {
        tavrik::app::setMessageBoxHook({});
        tavrik::app::setSaveQuestionHook({});
    }
    void init() {
        makeFolder();
        boxes_.clear();
    }
    void cleanup() { closeWindow(); }

    void endOfRunWritesTheKeysAndKeepsTheRest() {
        writeBytes(iniPath(),
                   "; written by hand\r\n"
                   "[Options]\r\n"
                   "Number=0\r\n"
                   "Lang=ru\r\n"
                   "\r\n"
                   "[Recent]\r\n"
                   "File1=a.txt\r\n");
        openForm(iniPath());
        control<QCheckBox>("CheckBox1")->setChecked(true);
        control<QRadioButton>("RadioButton3")->setChecked(true);
        // An emptied threshold entry is stored as 0.
        auto* threshold = form_->commandPanel()->threshold();
        threshold->setFocus();
        QTRY_VERIFY(threshold->hasFocus());
        threshold->selectAll();
        QTest::keyClick(threshold, Qt::Key_Backspace);
        QCOMPARE(threshold->text(), QString());
        const QPoint place = form_->pos();
        const QSize size = form_->size();
        form_->close();

        QCOMPARE(QString::fromUtf8(readBytes(iniPath())),
                 QStringLiteral("; written by hand\r\n"
                                "[Options]\r\n"
                                "Number=1\r\n"
                                "Lang=ru\r\n"
                                "Wrap=0\r\n"
                                "Inter=1\r\n"
                                "time=0\r\n"
                                "punkt=0\r\n"
                                "dvoe=0\r\n"
                                "defis=1\r\n"
                                "\r\n"
                                "[Recent]\r\n"
                                "File1=a.txt\r\n"
                                "\r\n"
                                "[Position]\r\n"
                                "X=%1\r\nY=%2\r\nH=%3\r\nW=%4\r\n")
                     .arg(place.x())
                     .arg(place.y())
                     .arg(size.height())
                     .arg(size.width()));
        QVERIFY(boxes_.empty());

        // The next start selects the hyphen.
        form_.reset();
        openForm(iniPath());
        QVERIFY(control<QRadioButton>("RadioButton3")->isChecked());
        QVERIFY(!control<QRadioButton>("RadioButton1")->isChecked());
        QCOMPARE(form_->commandPanel()->threshold()->value(), 0);
    }

    // Positions at the limits of an int come back as they were read while
    // the window stays where it was put; a window the user moved writes its
    // new place.
    void extremePositionsAreWrittenBackAsRead() {
        writeBytes(iniPath(), "[Position]\nX=-2147483648\nY=2147483647\n");
        openForm(iniPath());
        form_->close();
        QVERIFY2(readBytes(iniPath()).startsWith("[Position]\nX=-2147483648\nY=2147483647\n"),
                 readBytes(iniPath()).constData());

        form_.reset();
        writeBytes(iniPath(), "[Position]\nX=10\nY=20\n");
        openForm(iniPath());
        form_->move(30, 40);
        const QPoint moved = form_->pos();
        form_->close();
        QVERIFY(readBytes(iniPath()).startsWith(
            QStringLiteral("[Position]\nX=%1\nY=%2\n").arg(moved.x()).arg(moved.y()).toUtf8()));
    }

    void fileWithNoSeparatorStartsWithTheColon() {
        writeBytes(iniPath(), "[Options]\npunkt=0\ndvoe=0\ndefis=0\n");
        openForm(iniPath());
        QVERIFY(control<QRadioButton>("RadioButton1")->isChecked());
        QCOMPARE(form_->commandPanel()->options().separator, tavrik::Separator::Colon);
    }

    void programEndsWhenTheFileCannotBeWritten() {
        // The path is a folder: the write fails, the folder stays as it was,
        // the error box names the path, and the event loop still ends,
        // even with counter threads waiting for their hand-over.
        const QString path = dir_->filePath(QStringLiteral("Settings.ini"));
        QVERIFY(QDir().mkpath(path));
        writeBytes(path + QStringLiteral("/keep.txt"), "keep");
        openForm(path);
        QTimer::singleShot(0, form_.get(), [this] {
            for (int i = 0; i < 10; ++i) {
                form_->editor()->insertPlainText(QStringLiteral("x"));
            }
            form_->close();
            QCoreApplication::quit();
        });
        QCoreApplication::exec();
        form_.reset();

        QCOMPARE(boxes_.size(), std::size_t{1});
        QCOMPARE(int(boxes_[0].first), int(BoxKind::Error));
        QCOMPARE(boxes_[0].second, QStringLiteral("Unable to write to %1.").arg(path));
        QCOMPARE(QDir(path).entryList(QDir::Files), QStringList{QStringLiteral("keep.txt")});
        QCOMPARE(readBytes(path + QStringLiteral("/keep.txt")), QByteArray("keep"));
    }

    void countsFollowTheText() {
        openForm(iniPath());
        auto* status = form_->statusBar();
        QTRY_COMPARE(status->panelText(1), QStringLiteral("Знаков с пробелами: 30"));
        QTRY_COMPARE(status->panelText(2), QStringLiteral("Знаков без пробелов: 27"));

        // Typing replaces the selected placeholder.
        auto* editor = form_->editor();
        editor->setFocus();
        QTest::keyClicks(editor, QStringLiteral("ab\tc d"));
        QTRY_COMPARE(status->panelText(1), QStringLiteral("Знаков с пробелами: 5"));
        QTRY_COMPARE(status->panelText(2), QStringLiteral("Знаков без пробелов: 4"));

        // Several pastes in a row end with the counts of the final text.
        for (int i = 0; i < 5; ++i) {
            editor->insertPlainText(QStringLiteral("«а\u00A0б»\r\n"));
        }
        QTRY_COMPARE(status->panelText(1), QStringLiteral("Знаков с пробелами: 30"));
        QTRY_COMPARE(status->panelText(2), QStringLiteral("Знаков без пробелов: 29"));

        editor->clear();
        QTRY_COMPARE(status->panelText(1), QStringLiteral("Знаков с пробелами: 0"));
        QTRY_COMPARE(status->panelText(2), QStringLiteral("Знаков без пробелов: 0"));
        QVERIFY(!status->panelText(0).contains(QStringLiteral("Знаков")));
        QCOMPARE(status->panelText(3), QString());
    }
};

QTEST_MAIN(SettingsWindowTest)
#include "SettingsWindowTest.moc"
