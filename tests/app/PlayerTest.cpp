// The recording's player in the window: a WAV made by the test, played on
// the offscreen platform with no sound card (the backend plays into a silent
// sink and the position runs on), timecodes played and inserted, errors told,
// and the player's settings kept.
#include <QAbstractButton>
#include <QAction>
#include <QFile>
#include <QMediaPlayer>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QtEndian>
#include <cmath>

#include "CommandPanel.h"
#include "DocumentCommands.h"
#include "EditorHighlights.h"
#include "IniFile.h"
#include "MessageBoxes.h"
#include "PlayerCommands.h"
#include "PlayerSettings.h"
#include "PlayerWindow.h"
#include "SourceEditor.h"
#include "SpellingUnderliner.h"
#include "StatusBar.h"
#include "TForm1.h"
#include "WindowFixture.h"
#include "tavrik/recording.h"

using tavrik::app::PlayerCommands;
using tavrik::app::PlayerWindow;

namespace {

// A mono 16-bit PCM WAV of `seconds` of a quiet tone.
QByteArray wav(int seconds) {
    constexpr int kRate = 8000;
    // One sample is two bytes after a 44-byte header. Six seconds give 48000 samples, so 96000
    // bytes of sound and a file of 96044 bytes.
    const qint32 samples = kRate * seconds;
    QByteArray data(44 + samples * 2, '\0');
    // WAV numbers are little-endian whatever the machine, so they are written byte by byte at
    // their offsets. The lambdas write into the existing buffer and never grow it.
    auto put32 = [&](int at, quint32 value) { qToLittleEndian(value, data.data() + at); };
    auto put16 = [&](int at, quint16 value) { qToLittleEndian(value, data.data() + at); };
    std::memcpy(data.data(), "RIFF", 4);
    // The RIFF size leaves out the first eight bytes, the tag and this number itself: 44 - 8 = 36,
    // plus the samples.
    put32(4, static_cast<quint32>(36 + samples * 2));
    std::memcpy(data.data() + 8, "WAVEfmt ", 8);
    put32(16, 16);
    put16(20, 1);  // PCM
    put16(22, 1);  // mono
    put32(24, kRate);
    put32(28, kRate * 2);
    put16(32, 2);
    // Bytes per second, 8000 samples of two bytes. This has to agree with the rate and sample size
    // beside it, since a reader may work out the length from it.
    put16(34, 16);
    std::memcpy(data.data() + 36, "data", 4);
    put32(40, static_cast<quint32>(samples * 2));
    for (qint32 i = 0; i < samples; ++i) {
        // A 440 Hz sine with a peak of 1000 out of 32767. Going through qint16 first keeps the bit
        // pattern of the negative half.
        const auto value = static_cast<qint16>(1000 * std::sin(i * 2 * 3.14159265 * 440 / kRate));
        put16(44 + i * 2, static_cast<quint16>(value));
    }
    return data;
}

}  // namespace

class PlayerTest : public QObject, public tavrik::test::WindowFixture {
    Q_OBJECT

  private:
    QStringList boxes_;

    // Returns the full path inside the test's folder. The QFile is closed on return, so the bytes
    // are on disk before the caller opens the path.
    QString writeFile(const QString& name, const QByteArray& bytes) {
        const QString path = dir_->filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
            // QVERIFY returns without a value and cannot be used in a function that returns a
            // string, so a failed write ends the whole run.
            qFatal("cannot write %s", qPrintable(path));
        }
        return path;
    }
    // Looked up through form_ on each call, because a test may replace the window and a stored
    // reference would then dangle.
    PlayerCommands& commands() { return *form_->playerCommands(); }
    PlayerWindow& player() { return *commands().player(); }
    // Opens the recording and waits until the backend knows its length.
    void openRecording(int seconds = 6) {
        // A true result only means that loading has begun. The length comes later from the
        // backend, so it is polled while events run.
        QVERIFY(commands().openRecording(writeFile(QStringLiteral("take.wav"), wav(seconds))));
        QTRY_VERIFY(player().duration() > 0);
    }
    void setText(const QString& text) {
        form_->editor()->setPlainText(text);
        // The tests go on to type and insert into this text, so the editor has to accept input.
        form_->editor()->setReadOnly(false);
    }
    // Puts the caret just before the first occurrence of the given text, which has to be present:
    // indexOf() gives -1 otherwise, and that is no position in a document.
    void placeCaret(const QString& before) {
        QTextCursor cursor(form_->editor()->document());
        cursor.setPosition(static_cast<int>(form_->editor()->toPlainText().indexOf(before)));
        form_->editor()->setTextCursor(cursor);
    }

  private slots:
    void init() {
        boxes_.clear();
        tavrik::app::setMessageBoxHook(
            [this](tavrik::app::BoxKind, const QString& text) { boxes_ << text; });
        makeFolder();
        openForm();
    }
    void cleanup() {
        closeWindow();
        // Removed after the window is closed, so a box raised while closing is still caught. The
        // hook holds a pointer to this object and must not outlive it.
        tavrik::app::setMessageBoxHook({});
    }

    void playsAndThePositionRuns() {
        openRecording();
        QVERIFY(player().isVisible());
        // The length follows exactly from the samples written: 48000 at 8000 a second are 6000 ms.
        QCOMPARE(player().duration(), 6000);
        form_->editor()->setFocus();
        commands().playPauseAction()->trigger();
        // The backend reports its state changes through events, so starting, running and stopping
        // are each polled, not read once.
        QTRY_VERIFY(player().isPlaying());
        QTRY_VERIFY(player().position() > 300);
        commands().playPauseAction()->trigger();
        QTRY_VERIFY(!player().isPlaying());
        QVERIFY(boxes_.isEmpty());
    }

    void timecodeAtTheCaretPlaysItsMoment_data() {
        QTest::addColumn<int>("separator");
        QTest::addColumn<bool>("frames");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("caretBefore");
        QTest::addColumn<int>("expected");
        // The columns give the separator as its enum number, the frames switch, the text, where
        // the caret goes and the expected position in milliseconds.
        QTest::newRow("colon") << 0 << false << QStringLiteral("00:00:01 а.\n00:00:04 б.")
                               << QStringLiteral("00:00:04") << 4000;
        QTest::newRow("text after it") << 0 << false << QStringLiteral("00:00:03 первый абзац.")
                                       << QStringLiteral("абзац") << 3000;
        // The caret's line has no timecode, so the nearest one before it is used, here 2 s from
        // the line above.
        QTest::newRow("line without one") << 0 << false << QStringLiteral("00:00:02 а.\nбез него.")
                                          << QStringLiteral("него") << 2000;
        // The last field counts frames at 25 a second: 20 frames of 40 ms are 800 ms, so the
        // timecode means 3800 ms. The caret stands in the middle of the timecode.
        QTest::newRow("dot, frames")
            << 1 << true << QStringLiteral("00.00.03.20 а.") << QStringLiteral("03.20") << 3800;
    }
    void timecodeAtTheCaretPlaysItsMoment() {
        QFETCH(int, separator);
        QFETCH(bool, frames);
        QFETCH(QString, text);
        QFETCH(QString, caretBefore);
        QFETCH(int, expected);
        // The separator and the frames switch decide how a timecode is read, so both are set
        // before the key is pressed.
        form_->commandPanel()->setSeparator(static_cast<tavrik::Separator>(separator));
        form_->findChild<QAbstractButton*>(QStringLiteral("CheckBox1"))->setChecked(frames);
        openRecording();
        QVERIFY(QTest::qWaitForWindowActive(form_.get()));  // the text keeps the keyboard
        setText(text);
        placeCaret(caretBefore);
        form_->editor()->setFocus();
        // Created after the recording is loaded and just before the key, so the first entry is a
        // position reported because of the key press.
        QSignalSpy positions(&player(), &PlayerWindow::positionChanged);
        QTest::keyClick(form_->editor(), Qt::Key_Return, Qt::ControlModifier);
        // The first position reported lands within 100 ms of the timecode.
        QTRY_VERIFY(!positions.isEmpty());
        const qint64 first = positions.first().first().toLongLong();
        // Playback is already running when the position is reported, so an exact match cannot be
        // asked for.
        QVERIFY2(std::abs(first - expected) <= 100, qPrintable(QString::number(first)));
        QVERIFY(player().isPlaying());
        QCOMPARE(form_->editor()->toPlainText(), text);  // Ctrl+Enter adds no line break
    }

    void ctrlClickOnATimecodePlaysIt() {
        openRecording();
        setText(QStringLiteral("00:00:01 а, 00:00:05 б."));
        const QTextBlock block = form_->editor()->document()->firstBlock();
        QTextCursor at(block);
        // The first timecode fills 0 to 7 and the second 12 to 19, so 14 lies inside the second.
        // Two timecodes on one line show that the click's place decides, not the line.
        at.setPosition(14);  // inside 00:00:05
        // cursorRect() gives viewport coordinates, so the click below goes to the viewport and not
        // to the editor itself.
        const QPoint point = form_->editor()->cursorRect(at).center();
        QSignalSpy positions(&player(), &PlayerWindow::positionChanged);
        QTest::mouseClick(form_->editor()->viewport(), Qt::LeftButton, Qt::ControlModifier, point);
        QTRY_VERIFY(!positions.isEmpty());
        QVERIFY(std::abs(positions.first().first().toLongLong() - 5000) <= 100);
    }

    void positionInsertedAsATimecode_data() {
        QTest::addColumn<int>("separator");
        QTest::addColumn<bool>("frames");
        QTest::addColumn<QString>("expected");
        QTest::newRow("colon") << 0 << false << QStringLiteral("00:00:02");
        QTest::newRow("dot") << 1 << false << QStringLiteral("00.00.02");
        // At 2.48 s the 480 ms left over are 12 frames of 40 ms. The rows without frames show
        // whole seconds only.
        QTest::newRow("hyphen, frames") << 2 << true << QStringLiteral("00-00-02-12");
    }
    void positionInsertedAsATimecode() {
        QFETCH(int, separator);
        QFETCH(bool, frames);
        QFETCH(QString, expected);
        form_->commandPanel()->setSeparator(static_cast<tavrik::Separator>(separator));
        form_->findChild<QAbstractButton*>(QStringLiteral("CheckBox1"))->setChecked(frames);
        openRecording();
        // Paused at 2.48 s.
        player().playFrom(0);
        QTRY_VERIFY(player().isPlaying());
        // The step below is worked out from the current position, so playback has to stand still
        // first, or the target would be missed.
        player().togglePlay();
        QTRY_VERIFY(!player().isPlaying());
        // step() moves by a distance in milliseconds, so the distance from wherever the pause fell
        // lands on 2480.
        player().step(2480 - player().position());
        // Asks the media player itself, because the seek takes effect later and the insertion has
        // to see the new position.
        QTRY_COMPARE(player().mediaPlayer()->position(), 2480);
        setText(QStringLiteral("Начало  конец"));
        // The caret goes between the two spaces, at position 7. The timecode thus gets a space on
        // each side without adding one of its own.
        placeCaret(QStringLiteral(" конец"));
        form_->editor()->setFocus();
        QTest::keyClick(form_->editor(), Qt::Key_T, Qt::ControlModifier);
        QCOMPARE(form_->editor()->toPlainText(),
                 QStringLiteral("Начало ") + expected + QStringLiteral(" конец"));
        // One undo step takes it back.
        form_->editor()->undo();
        QCOMPARE(form_->editor()->toPlainText(), QStringLiteral("Начало  конец"));
    }

    void checkCountsTimecodesPastTheEnd() {
        openRecording(6);
        // Without the spelling's count beside it in the hint.
        form_->spelling()->setEnabled(false);
        // Selecting and inserting replaces the text as one edit through the editor, the way pasted
        // text would come in.
        form_->editor()->selectAll();
        form_->editor()->insertPlainText(
            QStringLiteral("00:00:01 а.\n00:00:05 б.\n00:00:09 в.\n00:00:12 г."));
        QSignalSpy finished(form_.get(), &tavrik::app::TForm1::checkFinished);
        form_->Button2Click();
        // Polls the spy's count, so it also passes if the signal came before the polling began.
        QTRY_VERIFY(!finished.isEmpty());
        // The recording lasts 6 s: 1 and 5 fall inside it, 9 and 12 past its end.
        QCOMPARE(form_->statusBar()->panelText(0),
                 QStringLiteral("Тайм-кодов после конца записи: 2"));
        // Checked again with nothing past the end: no count of the check before.
        form_->resetToInputMode();
        form_->editor()->selectAll();
        form_->editor()->insertPlainText(QStringLiteral("00:00:01 а.\n00:00:02 б."));
        // The first check's signal is still in the spy. Without clearing it, the wait below would
        // pass before the second check is done.
        finished.clear();
        form_->Button2Click();
        QTRY_VERIFY(!finished.isEmpty());
        QCOMPARE(form_->statusBar()->panelText(0), QString());
    }

    void followMarksTheParagraphPlayed() {
        openRecording();
        setText(QStringLiteral("00:00:00 а.\n00:00:01 б.\n00:00:30 в."));
        commands().followAction()->setChecked(true);
        // 1.2 s lies between the second paragraph's 1 s and the third's 30 s. The recording ends
        // at 6 s, so the mark cannot move on while the test looks.
        player().playFrom(1200);
        using Layer = tavrik::ui::EditorHighlights::Layer;
        auto& layers = tavrik::ui::EditorHighlights::of(*form_->editor());
        QTRY_VERIFY(!layers.selections(Layer::Follow).isEmpty());
        QCOMPARE(layers.selections(Layer::Follow).first().cursor.blockNumber(), 1);
        // The caret follows too: it was at the start of the text after setText().
        QCOMPARE(form_->editor()->textCursor().blockNumber(), 1);
        commands().followAction()->setChecked(false);
        // Read once without polling: switching off has to clear the layer at once, even though
        // playback may still be running.
        QVERIFY(layers.selections(Layer::Follow).isEmpty());
    }

    void errorsAreToldAndTheTextKept() {
        setText(QStringLiteral("00:00:01 текст."));
        // A missing file is noticed at once: the call returns false and its box is already there.
        QVERIFY(!commands().openRecording(dir_->filePath(QStringLiteral("missing.wav"))));
        QCOMPARE(boxes_.size(), 1);
        QVERIFY2(boxes_.first().contains(QStringLiteral("не найден")), qPrintable(boxes_.first()));
        // A file that is not media: the backend's error, told in Russian.
        const QString notMedia = writeFile(QStringLiteral("notes.wav"), "just some words\n");
        // The file exists, so the call succeeds. That it is not sound comes out only when the
        // backend reads it, hence the polling for a second box.
        QVERIFY(commands().openRecording(notMedia));
        QTRY_COMPARE(boxes_.size(), 2);
        QVERIFY2(boxes_.last().contains(QStringLiteral("notes.wav")), qPrintable(boxes_.last()));
        // After the backend's error the recording is dropped, though opening it had returned true.
        QVERIFY(!commands().hasRecording());
        QCOMPARE(form_->editor()->toPlainText(), QStringLiteral("00:00:01 текст."));
    }

    void settingsRoundTrip() {
        const QString path = iniPath();
        {
            // The inner block closes the file, so its content is written out before the settings
            // code opens the same path.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("[Options]\r\nNumber=1\r\n; a comment kept\r\n");
        }
        tavrik::app::PlayerSettings settings;
        settings.geometry = QRect(10, 20, 400, 150);
        settings.stepSeconds = 3;
        settings.speedPercent = 150;
        settings.volume = 40;
        settings.follow = true;
        settings.remember(QStringLiteral("/a/one.txt"), QStringLiteral("/a/one.mp3"));
        settings.remember(QStringLiteral("/a/two.txt"), QStringLiteral("/a/two.wav"));
        // The same text file again with another recording: the new path replaces the old one, so
        // two pairs remain, and this pair moves to the front.
        settings.remember(QStringLiteral("/a/one.txt"), QStringLiteral("/a/one-b.mp3"));
        tavrik::app::writePlayerSettings(path, settings);
        const auto read = tavrik::app::readPlayerSettings(path);
        QCOMPARE(read.geometry, settings.geometry);
        QCOMPARE(read.stepSeconds, 3);
        QCOMPARE(read.speedPercent, 150);
        QCOMPARE(read.volume, 40);
        QVERIFY(read.follow);
        QCOMPARE(read.recordings.size(), 2);
        QCOMPARE(read.recordingOf(QStringLiteral("/a/one.txt")), QStringLiteral("/a/one-b.mp3"));
        QCOMPARE(read.recordings.first().first, QStringLiteral("/a/one.txt"));
        // The file held another section and a comment before. Both have to survive, so the writer
        // changes its own entries and does not rewrite the file from nothing.
        QCOMPARE(tavrik::IniFile(path).readInteger(QStringLiteral("Options"),
                                                   QStringLiteral("Number"), 0),
                 1);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().contains("; a comment kept"));
    }

    void textFileReopensItsRecording() {
        const QString text = writeFile(QStringLiteral("talk.txt"), "00:00:01 текст.\n");
        openForm();
        QVERIFY(form_->documents()->openFile(text));
        // Opened while talk.txt is the current document, which is what ties the recording to that
        // text file.
        openRecording();
        // A copy of the path, because the player it comes from is destroyed with the window on the
        // next line.
        const QString recording = player().recording();
        form_.reset();  // the settings are written
        openForm();
        QVERIFY(form_->documents()->openFile(text));
        // Nothing here opens the recording directly: loading the text file in the new window has
        // to bring it back from the settings.
        QVERIFY(form_->playerCommands()->hasRecording());
        QCOMPARE(form_->playerCommands()->player()->recording(), recording);
    }
};

// Makes a main() with a QApplication, which the widgets need. With a main() of its own, this test
// is built as a separate program.
QTEST_MAIN(PlayerTest)
#include "PlayerTest.moc"
