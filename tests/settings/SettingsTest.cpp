// The INI reader and writer and the eleven settings keys.
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <limits>
#include <memory>

#include "IniFile.h"
#include "Settings.h"

using tavrik::IniFile;
using tavrik::IniWriteError;
using tavrik::Separator;
using tavrik::WindowSettings;

// These tests pin down how INI values are parsed, which defaults and limits apply to window
// settings, and what bytes end up on disk after a save. Most tests write exact bytes into a
// temporary folder that is new for each row, call the reader or writer on it, then compare either
// the resulting fields or the whole file. The sample settings supply the values for nearly all
// writes, so the expected file texts in several tests depend on them. Failure paths are provoked
// with unusable paths and with a process limit on file size, and the last tests cover where the
// settings file is placed.
Q_DECLARE_METATYPE(tavrik::Separator)

namespace {

// A file that cannot be opened gives an empty array, the same result as an empty file. Tests that
// care about the difference have to check for existence separately.
QByteArray readBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return file.readAll();
}

// Opening with WriteOnly truncates, so earlier content of the same path is gone. The bytes go out
// without text translation, which keeps CR, LF and invalid UTF-8 exactly as a test spelled them,
// and the file is closed when `file` leaves scope, before the caller reads it.
void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Sets a limit on the size of files this process writes, so that a write
// fails part-way even for root; restores the old limit when it goes.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &old_);
        // By default SIGXFSZ ends the process when a write passes the limit. With the signal
        // ignored, the write returns an error instead, which is what the code under test has to
        // handle.
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = old_;
        // Only the soft limit is lowered. The hard limit stays as it was, so the destructor can
        // raise the soft one again without special rights.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    // The limit goes back up before the signal handler is restored, so there is no moment when the
    // low limit is active together with the default, fatal action.
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }
    // A copy would restore the limit and the handler a second time, at the end of its own life, so
    // copying is ruled out.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    rlimit old_{};
    void (*oldHandler_)(int) = nullptr;
};

// `text` in one of the forms a settings file may have: "utf-8", "utf-8-bom",
// "utf-16le" or "utf-16be" (the last two with their byte order mark).
QByteArray encode(const QString& text, const QString& form) {
    if (form.startsWith(QLatin1String("utf-8"))) {
        return (form.endsWith(QLatin1String("bom")) ? QByteArray("\xEF\xBB\xBF") : QByteArray()) +
               text.toUtf8();
    }
    // Any form that is neither UTF-8 nor exactly "utf-16le" falls through to big endian, so a
    // misspelt form name in a test row would not be reported here.
    const bool little = form == QLatin1String("utf-16le");
    QByteArray bytes = little ? QByteArray("\xFF\xFE") : QByteArray("\xFE\xFF");
    // The loop goes over UTF-16 code units, so a surrogate pair comes out as two units in the
    // right order. For example '[' is 0x005B and becomes 5B 00 in little endian and 00 5B in big
    // endian. The zero bytes are kept because each byte is appended as a single char, not as a C
    // string.
    for (const QChar c : text) {
        const char high = char(c.unicode() >> 8);
        const char low = char(c.unicode() & 0xFF);
        bytes.append(little ? low : high);
        bytes.append(little ? high : low);
    }
    return bytes;
}

// Every field set here differs from the default checked in missingFileGivesDefaults, such as
// threshold -5 against 60 and width 1024 against 816. A key that was not written or not read back
// would therefore show up as a wrong value. Height and width must stay at or above 600 and 800, or
// reading would raise them and break the round trip.
WindowSettings sample() {
    WindowSettings s;
    s.frameNumbers = true;
    s.wrap = true;
    s.highlightLong = false;
    s.threshold = -5;
    s.separator = Separator::Hyphen;
    s.x = -8;
    s.y = 120;
    s.height = 700;
    s.width = 1024;
    return s;
}

}  // namespace

// Qt Test runs the private slots as tests in the order of declaration. A slot whose name ends in
// _data is not a test itself but fills the table for the slot with the same name without that
// ending, so the two names must be changed together.
class SettingsTest : public QObject {
    Q_OBJECT

  private slots:
    // Qt Test calls this before every test function and, in table-driven tests, before every row.
    // Replacing the pointer deletes the previous folder with its contents, so no row sees files
    // left by another.
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
    }

    void readsIntegers_data();
    void readsIntegers();
    void readsBooleans_data();
    void readsBooleans();
    void missingFileGivesDefaults();
    void specialSettingsFiles();
    void readsTheElevenKeys();
    void separatorKeys_data();
    void separatorKeys();
    void smallSizesAreRaised_data();
    void smallSizesAreRaised();
    void newFileHoldsTheKeysInOrder();
    void writingKeepsEveryOtherLine();
    void writingKeepsCrLfAndByteOrderMark();
    void writingKeepsBytesThatAreNotUtf8();
    void writingKeepsTheFormOfTheFile_data();
    void writingKeepsTheFormOfTheFile();
    void extremePositionsRoundTrip();
    void writingAddsToFileWithoutFinalLineBreak();
    void roundTrip();
    void writeErrorNamesThePath_data();
    void writeErrorNamesThePath();
    void failedWriteLeavesOldFileIntact();
    void pathIsBesideTheExecutable();
    void pathFollowsTheProgramFolder_data();
    void pathFollowsTheProgramFolder();
    void writingCreatesTheUserFolder();

  private:
    // Builds a path only and creates nothing. The default name is the one most tests use for the
    // file under test.
    QString file(const QString& name = QStringLiteral("Settings.ini")) const {
        return dir_->filePath(name);
    }
    std::unique_ptr<QTemporaryDir> dir_;
};

// The default passed by the test is 60, and no row holds a valid 60. An expected 60 therefore
// means that the value was rejected or not found, while any other number means it was parsed.
void SettingsTest::readsIntegers_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("expected");  // read with default 60

    QTest::newRow("decimal") << QByteArray("[Options]\ntime=45\n") << 45;
    QTest::newRow("names in any case") << QByteArray("[oPTIONS]\nTIME=45\n") << 45;
    // Blanks and tabs are dropped around the section name, the key and the value, also inside the
    // brackets. Blanks within a value are a different matter: "1 2" further down is rejected.
    QTest::newRow("blanks around") << QByteArray("  [ Options ]  \n\t time \t=  45 \t\n") << 45;
    QTest::newRow("$ hex") << QByteArray("[Options]\ntime=$1E\n") << 30;
    QTest::newRow("x hex") << QByteArray("[Options]\ntime=x1E\n") << 30;
    QTest::newRow("X hex lower digits") << QByteArray("[Options]\ntime=X1e\n") << 30;
    QTest::newRow("0x hex") << QByteArray("[Options]\ntime=0x1E\n") << 30;
    QTest::newRow("0X hex") << QByteArray("[Options]\ntime=0X1E\n") << 30;
    QTest::newRow("negative") << QByteArray("[Options]\ntime=-15\n") << -15;
    // The sign comes before the hex prefix: $1E is 1*16 + 14 = 30, and the minus makes it -30.
    QTest::newRow("negative hex") << QByteArray("[Options]\ntime=-$1E\n") << -30;
    QTest::newRow("plus sign") << QByteArray("[Options]\ntime=+7\n") << 7;
    QTest::newRow("largest") << QByteArray("[Options]\ntime=2147483647\n")
                             << std::numeric_limits<int>::max();
    QTest::newRow("smallest") << QByteArray("[Options]\ntime=-2147483648\n")
                              << std::numeric_limits<int>::min();
    // Hex 80000000 is 2147483648, one more than the largest int, yet with the minus sign it is
    // exactly the smallest int. The range check therefore has to consider the sign, and the same
    // digits without it are rejected in "too large hex".
    QTest::newRow("smallest hex") << QByteArray("[Options]\ntime=-$80000000\n")
                                  << std::numeric_limits<int>::min();
    QTest::newRow("too large") << QByteArray("[Options]\ntime=2147483648\n") << 60;
    QTest::newRow("too large hex") << QByteArray("[Options]\ntime=$80000000\n") << 60;
    QTest::newRow("far too large") << QByteArray("[Options]\ntime=99999999999999999999\n") << 60;
    // A number must fill the whole value. Trailing text gives the default instead of the leading
    // digits, so 30s is 60 here and not 30.
    QTest::newRow("unit after number") << QByteArray("[Options]\ntime=30s\n") << 60;
    QTest::newRow("word") << QByteArray("[Options]\ntime=yes\n") << 60;
    QTest::newRow("empty") << QByteArray("[Options]\ntime=\n") << 60;
    QTest::newRow("blank") << QByteArray("[Options]\ntime=   \n") << 60;
    QTest::newRow("prefix only") << QByteArray("[Options]\ntime=0x\n") << 60;
    QTest::newRow("sign only") << QByteArray("[Options]\ntime=-\n") << 60;
    QTest::newRow("two numbers") << QByteArray("[Options]\ntime=1 2\n") << 60;
    QTest::newRow("decimal point") << QByteArray("[Options]\ntime=30.0\n") << 60;
    // The two bytes form one UTF-8 character outside ASCII. A parser that accepts any Unicode
    // digit would return a number here instead of the default.
    QTest::newRow("not ASCII digits") << QByteArray("[Options]\ntime=\xD9\xA3\n") << 60;
    QTest::newRow("missing key") << QByteArray("[Options]\nNumber=1\n") << 60;
    QTest::newRow("missing section") << QByteArray("[Other]\ntime=45\n") << 60;
    QTest::newRow("key of the next section")
        << QByteArray("[Options]\n[Position]\ntime=45\n") << 60;
    // A key above the first section header belongs to no section and must not be found under the
    // one that follows.
    QTest::newRow("key before any section") << QByteArray("time=45\n[Options]\n") << 60;
    QTest::newRow("commented out") << QByteArray("[Options]\n;time=45\n") << 60;
    QTest::newRow("CR LF") << QByteArray("[Options]\r\ntime=45\r\n") << 45;
    QTest::newRow("CR only") << QByteArray("[Options]\rtime=45\r") << 45;
    // Both headers are ended by a lone CR. The reader has to see [Position] as a line of its own,
    // or the key would be counted under [Options] and give 45.
    QTest::newRow("CR only, key in the next section")
        << QByteArray("[Options]\r[Position]\rtime=45\r") << 60;
    QTest::newRow("UTF-16 LE") << encode("[Options]\r\ntime=45\r\n", "utf-16le") << 45;
    QTest::newRow("UTF-16 BE, CR only") << encode("[Options]\rtime=45", "utf-16be") << 45;
    QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBF[Options]\ntime=45\n") << 45;
    QTest::newRow("no final line break") << QByteArray("[Options]\ntime=45") << 45;
    // With a duplicate key the first one wins.
    QTest::newRow("first of two keys") << QByteArray("[Options]\ntime=45\ntime=50\n") << 45;
}

void SettingsTest::readsIntegers() {
    QFETCH(QByteArray, text);
    QFETCH(int, expected);
    writeBytes(file(), text);
    QCOMPARE(IniFile(file()).readInteger(QStringLiteral("Options"), QStringLiteral("time"), 60),
             expected);
}

// A boolean is read as an integer: zero is false and any other number is true, including -1 and
// $10. Text that is no number, even "true" or "yes", gives the default, which is why "yes" is
// tried with both defaults.
void SettingsTest::readsBooleans_data() {
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("defaultValue");
    QTest::addColumn<bool>("expected");

    QTest::newRow("1") << QByteArray("1") << false << true;
    QTest::newRow("2") << QByteArray("2") << false << true;
    QTest::newRow("-1") << QByteArray("-1") << false << true;
    QTest::newRow("$10") << QByteArray("$10") << false << true;
    QTest::newRow("0") << QByteArray("0") << true << false;
    QTest::newRow("0x0") << QByteArray("0x0") << true << false;
    QTest::newRow("yes, default false") << QByteArray("yes") << false << false;
    QTest::newRow("yes, default true") << QByteArray("yes") << true << true;
    QTest::newRow("true, default false") << QByteArray("true") << false << false;
    QTest::newRow("empty, default true") << QByteArray("") << true << true;
}

void SettingsTest::readsBooleans() {
    QFETCH(QByteArray, value);
    QFETCH(bool, defaultValue);
    QFETCH(bool, expected);
    writeBytes(file(), "[Options]\nInter=" + value + "\n");
    QCOMPARE(
        IniFile(file()).readBool(QStringLiteral("Options"), QStringLiteral("Inter"), defaultValue),
        expected);
}

void SettingsTest::missingFileGivesDefaults() {
    // The default height 609 and width 816 lie above the minimum of 600 and 800, so the raising of
    // small sizes does not alter them.
    const WindowSettings s = tavrik::readSettings(file(QStringLiteral("none.ini")));
    QCOMPARE(s.frameNumbers, false);
    QCOMPARE(s.wrap, false);
    QCOMPARE(s.highlightLong, true);
    QCOMPARE(s.threshold, 60);
    QCOMPARE(s.separator, Separator::Colon);
    QCOMPARE(s.x, 0);
    QCOMPARE(s.y, 0);
    QCOMPARE(s.height, 609);
    QCOMPARE(s.width, 816);
    // Reading never creates the file.
    QVERIFY(!QFile::exists(file(QStringLiteral("none.ini"))));
}

// A Settings.ini that is a link is read and written through (the link
// stays); one that is a FIFO or a device is not read (a start would wait for
// a writer, or read forever), and the defaults hold.
void SettingsTest::specialSettingsFiles() {
    writeBytes(file(QStringLiteral("real.ini")), "[Options]\ntime=45\n");
    // The link target is relative, so it is resolved from the folder holding the link and not from
    // the current folder of the process.
    QVERIFY(QFile::link(QStringLiteral("real.ini"), file()));
    QCOMPARE(tavrik::readSettings(file()).threshold, 45);
    WindowSettings changed = sample();
    changed.threshold = 33;
    tavrik::writeSettings(file(), changed);
    // Replacing the path by renaming a new file over it would turn the link into a plain file. The
    // next check, on real.ini, shows that the new value went to the target.
    QVERIFY(QFileInfo(file()).isSymLink());
    QCOMPARE(tavrik::readSettings(file(QStringLiteral("real.ini"))).threshold, 33);

    const QString fifo = file(QStringLiteral("fifo.ini"));
    // Nobody opens the FIFO for writing, so a plain blocking open for reading would hang the test
    // here rather than fail it.
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QCOMPARE(tavrik::readSettings(fifo).threshold, 60);
    const QString zero = file(QStringLiteral("zero.ini"));
    // Making a device node usually needs root rights, so the check runs only where mknod succeeds
    // and is passed over elsewhere.
    if (::mknod(QFile::encodeName(zero).constData(), S_IFCHR | 0666, makedev(1, 5)) == 0) {
        QCOMPARE(tavrik::readSettings(zero).threshold, 60);
    }
}

void SettingsTest::readsTheElevenKeys() {
    writeBytes(file(),
               "[Position]\nX=-8\nY=120\nH=700\nW=1024\n"
               "[Options]\nNumber=yes\nWrap=1\nInter=\ntime=0x1E\n"
               "punkt=0\ndvoe=0\ndefis=1\n");
    // Several values are deliberately unusable or in hex, so that one file shows defaults and
    // parsed values side by side: 0x1E gives 30, while "yes" and the empty value each fall back to
    // the default of their own key.
    const WindowSettings s = tavrik::readSettings(file());
    QCOMPARE(s.frameNumbers, false);  // "yes" is no number: the default
    QCOMPARE(s.wrap, true);
    QCOMPARE(s.highlightLong, true);  // empty: the default
    QCOMPARE(s.threshold, 30);
    QCOMPARE(s.separator, Separator::Hyphen);
    QCOMPARE(s.x, -8);
    QCOMPARE(s.y, 120);
    QCOMPARE(s.height, 700);
    QCOMPARE(s.width, 1024);
}

// The rows fix an order of precedence: defis beats dvoe, and dvoe beats punkt. A missing dvoe
// counts as true, while a missing punkt or defis counts as false, so Dot needs both punkt=1 and an
// explicit dvoe=0.
void SettingsTest::separatorKeys_data() {
    QTest::addColumn<QByteArray>("keys");
    // A column of this type works only because Separator is declared as a metatype at the top. The
    // table stores its cells as typed values looked up by metatype.
    QTest::addColumn<Separator>("expected");

    QTest::newRow("none written") << QByteArray() << Separator::Colon;
    QTest::newRow("none true") << QByteArray("punkt=0\ndvoe=0\ndefis=0\n") << Separator::Colon;
    QTest::newRow("punkt") << QByteArray("punkt=1\ndvoe=0\ndefis=0\n") << Separator::Dot;
    QTest::newRow("punkt alone") << QByteArray("punkt=1\ndvoe=0\n") << Separator::Dot;
    // Here punkt is true, but the missing dvoe takes its default of true and wins, so the result
    // is Colon. Compare the row above, where dvoe=0 lets punkt through.
    QTest::newRow("punkt, dvoe missing") << QByteArray("punkt=1\n") << Separator::Colon;
    QTest::newRow("punkt and dvoe") << QByteArray("punkt=1\ndvoe=1\ndefis=0\n") << Separator::Colon;
    QTest::newRow("dvoe") << QByteArray("punkt=0\ndvoe=1\ndefis=0\n") << Separator::Colon;
    QTest::newRow("defis") << QByteArray("punkt=0\ndvoe=0\ndefis=1\n") << Separator::Hyphen;
    QTest::newRow("all three") << QByteArray("punkt=1\ndvoe=1\ndefis=1\n") << Separator::Hyphen;
    QTest::newRow("defis over dvoe default") << QByteArray("defis=1\n") << Separator::Hyphen;
    QTest::newRow("order in the file does not matter")
        << QByteArray("dvoe=0\ndefis=0\npunkt=1\n") << Separator::Dot;
}

void SettingsTest::separatorKeys() {
    QFETCH(QByteArray, keys);
    QFETCH(Separator, expected);
    writeBytes(file(), "[Options]\n" + keys);
    QCOMPARE(tavrik::readSettings(file()).separator, expected);
}

// Height and width have separate minimums, 600 and 800. A value of 599 is raised to 600, 600
// itself stays, and there is no upper limit at the sizes tried.
void SettingsTest::smallSizesAreRaised_data() {
    QTest::addColumn<QByteArray>("keys");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("width");

    QTest::newRow("both small") << QByteArray("H=100\nW=100\n") << 600 << 800;
    QTest::newRow("negative") << QByteArray("H=-5\nW=-5\n") << 600 << 800;
    QTest::newRow("exactly the minimum") << QByteArray("H=600\nW=800\n") << 600 << 800;
    QTest::newRow("just below") << QByteArray("H=599\nW=799\n") << 600 << 800;
    QTest::newRow("large") << QByteArray("H=2000\nW=3000\n") << 2000 << 3000;
}

void SettingsTest::smallSizesAreRaised() {
    QFETCH(QByteArray, keys);
    QFETCH(int, height);
    QFETCH(int, width);
    writeBytes(file(), "[Position]\n" + keys);
    const WindowSettings s = tavrik::readSettings(file());
    QCOMPARE(s.height, height);
    QCOMPARE(s.width, width);
}

void SettingsTest::newFileHoldsTheKeysInOrder() {
    // No file exists yet, so this shows the layout the writer chooses by itself: [Options] first,
    // one blank line between the sections, LF line breaks, booleans as 1 or 0, and no blank line
    // at the end. The separator takes three keys, of which only defis is 1 for Hyphen.
    tavrik::writeSettings(file(), sample());
    QCOMPARE(readBytes(file()), QByteArray("[Options]\nNumber=1\nWrap=1\nInter=0\ntime=-5\n"
                                           "punkt=0\ndvoe=0\ndefis=1\n\n"
                                           "[Position]\nX=-8\nY=120\nH=700\nW=1024\n"));
}

void SettingsTest::writingKeepsEveryOtherLine() {
    writeBytes(file(),
               "; kept by hand\n"
               "\n"
               "[Recent]\n"
               "File1=C:\\texts\\one.txt\n"
               "\n"
               "[OPTIONS]\n"
               "NUMBER = 0 ; old\n"
               "Colour=red\n"
               "time=$3C\n"
               "\n"
               "; position follows\n"
               "[Position]\n"
               "W=900\n"
               "[Tail]\n"
               "Key=value\n");
    // Keys already present are changed where they stand, and missing ones are added in write order
    // after the last key of their section, before the blank line and the comment that follow. The
    // spelling of names and the blanks around "=" survive, but everything after them is replaced:
    // "NUMBER = 0 ; old" becomes "NUMBER = 1", and $3C becomes a decimal number.
    tavrik::writeSettings(file(), sample());
    QCOMPARE(readBytes(file()), QByteArray("; kept by hand\n"
                                           "\n"
                                           "[Recent]\n"
                                           "File1=C:\\texts\\one.txt\n"
                                           "\n"
                                           "[OPTIONS]\n"
                                           "NUMBER = 1\n"
                                           "Colour=red\n"
                                           "time=-5\n"
                                           "Wrap=1\n"
                                           "Inter=0\n"
                                           "punkt=0\n"
                                           "dvoe=0\n"
                                           "defis=1\n"
                                           "\n"
                                           "; position follows\n"
                                           "[Position]\n"
                                           "W=1024\n"
                                           "X=-8\n"
                                           "Y=120\n"
                                           "H=700\n"
                                           "[Tail]\n"
                                           "Key=value\n"));
}

void SettingsTest::writingKeepsCrLfAndByteOrderMark() {
    writeBytes(file(), "\xEF\xBB\xBF; Настройки\r\n[Options]\r\nWrap=0\r\n");
    tavrik::writeSettings(file(), sample());
    QByteArray bytes = readBytes(file());
    // Wrap comes before Number because it was already in the file and is changed in place, while
    // Number is added after it.
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF; Настройки\r\n[Options]\r\nWrap=1\r\nNumber=1\r\n"));
    QVERIFY(bytes.endsWith("\r\n[Position]\r\nX=-8\r\nY=120\r\nH=700\r\nW=1024\r\n"));
    // Removing each CR LF pair must leave no LF behind, which proves that added lines use the
    // file's own line break. The replace changes `bytes` itself, so this check has to come last.
    QVERIFY(!bytes.replace("\r\n", "").contains('\n'));
}

void SettingsTest::writingKeepsBytesThatAreNotUtf8() {
    // A comment in Windows-1251 ("Настройки"), as an old file may hold it.
    const QByteArray comment("; \xCD\xE0\xF1\xF2\xF0\xEE\xE9\xEA\xE8\r\n");
    writeBytes(file(), comment + "[Options]\r\ntime=10\r\n");
    tavrik::writeSettings(file(), sample());
    const QByteArray bytes = readBytes(file());
    // These comment bytes are not valid UTF-8. Decoding the file to text and encoding it again
    // would replace them, so lines that are not changed must be carried through as raw bytes.
    QVERIFY(bytes.startsWith(comment + "[Options]\r\ntime=-5\r\n"));
}

// The form names are the ones encode() understands, and each line break is used for the whole
// file, both in the input and in the expected output.
void SettingsTest::writingKeepsTheFormOfTheFile_data() {
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("lineBreak");

    QTest::newRow("UTF-8, LF") << "utf-8"
                               << "\n";
    QTest::newRow("UTF-8, CR LF") << "utf-8"
                                  << "\r\n";
    QTest::newRow("UTF-8, CR only") << "utf-8"
                                    << "\r";
    QTest::newRow("UTF-8 with BOM, CR only") << "utf-8-bom"
                                             << "\r";
    QTest::newRow("UTF-16 LE, CR LF") << "utf-16le"
                                      << "\r\n";
    QTest::newRow("UTF-16 LE, CR only") << "utf-16le"
                                        << "\r";
    QTest::newRow("UTF-16 BE, LF") << "utf-16be"
                                   << "\n";
}

// The values of a file in any of these forms are read, and the file is
// written back whole in its own form: no second encoding, no other breaks.
void SettingsTest::writingKeepsTheFormOfTheFile() {
    QFETCH(QString, form);
    QFETCH(QString, lineBreak);
    const QStringList before = {"; Настройки «Tavrik»", "[Options]", "Wrap=0", "time=45",
                                "[Position]",           "W=1000"};
    // join() puts breaks only between the lines, so the last one is added by hand. The comment
    // line holds characters outside ASCII, which a wrong or second encoding would visibly damage.
    writeBytes(file(), encode(before.join(lineBreak) + lineBreak, form));
    const WindowSettings read = tavrik::readSettings(file());
    QCOMPARE(read.threshold, 45);
    QCOMPARE(read.width, 1000);

    tavrik::writeSettings(file(), sample());
    // The file has no blank line before [Position], so the added [Options] keys stand directly
    // above that header. In [Position], W stays first because it was there already.
    const QStringList after = {"; Настройки «Tavrik»",
                               "[Options]",
                               "Wrap=1",
                               "time=-5",
                               "Number=1",
                               "Inter=0",
                               "punkt=0",
                               "dvoe=0",
                               "defis=1",
                               "[Position]",
                               "W=1024",
                               "X=-8",
                               "Y=120",
                               "H=700"};
    QCOMPARE(readBytes(file()), encode(after.join(lineBreak) + lineBreak, form));
    // The input had no separator keys, and without them the result would be Colon. Reading Hyphen
    // shows that the keys just added can be read back in this encoding.
    QCOMPARE(tavrik::readSettings(file()).separator, Separator::Hyphen);
}

void SettingsTest::extremePositionsRoundTrip() {
    writeBytes(file(), "[Position]\nX=-2147483648\nY=2147483647\n");
    WindowSettings s = tavrik::readSettings(file());
    QCOMPARE(s.x, std::numeric_limits<int>::min());
    QCOMPARE(s.y, std::numeric_limits<int>::max());
    tavrik::writeSettings(file(), s);
    // Only the start is compared, since the writer also adds the keys that were missing. Both
    // positions must come through the read and the write without overflow, clamping or a change of
    // sign.
    QVERIFY(readBytes(file()).startsWith("[Position]\nX=-2147483648\nY=2147483647\n"));
}

void SettingsTest::writingAddsToFileWithoutFinalLineBreak() {
    writeBytes(file(), "[Other]\nA=1");
    IniFile ini(file());
    // The last line has no break, so one must be added before the new key, or the two would run
    // together as "A=1B=2". The new section then gets a blank line in front of it, as in a new
    // file.
    ini.writeInteger(QStringLiteral("Other"), QStringLiteral("B"), 2);
    ini.writeInteger(QStringLiteral("New"), QStringLiteral("C"), 3);
    ini.save();
    QCOMPARE(readBytes(file()), QByteArray("[Other]\nA=1\nB=2\n\n[New]\nC=3\n"));
}

void SettingsTest::roundTrip() {
    writeBytes(file(), "[Options]\nExtra=keep\n");
    const WindowSettings written = sample();
    tavrik::writeSettings(file(), written);
    const WindowSettings read = tavrik::readSettings(file());
    QCOMPARE(read.frameNumbers, written.frameNumbers);
    QCOMPARE(read.wrap, written.wrap);
    QCOMPARE(read.highlightLong, written.highlightLong);
    QCOMPARE(read.threshold, written.threshold);
    QCOMPARE(read.separator, written.separator);
    QCOMPARE(read.x, written.x);
    QCOMPARE(read.y, written.y);
    QCOMPARE(read.height, written.height);
    QCOMPARE(read.width, written.width);

    // Each separator survives, and writing twice changes nothing more.
    for (const Separator separator : {Separator::Colon, Separator::Dot, Separator::Hyphen}) {
        WindowSettings s = written;
        s.separator = separator;
        tavrik::writeSettings(file(), s);
        // The first save may change the separator keys from the previous round, so the comparison
        // is between this state and a second save of the same settings.
        const QByteArray once = readBytes(file());
        tavrik::writeSettings(file(), s);
        QCOMPARE(readBytes(file()), once);
        QCOMPARE(tavrik::readSettings(file()).separator, separator);
    }
    // After seven saves the foreign key is still first and Number still follows it directly, so
    // saving updates keys in place and neither moves nor repeats the start of the section.
    QVERIFY(readBytes(file()).startsWith("[Options]\nExtra=keep\nNumber=1\n"));
}

void SettingsTest::writeErrorNamesThePath_data() {
    QTest::addColumn<QString>("path");
    QTest::newRow("folder does not exist") << file(QStringLiteral("missing/Settings.ini"));
    QTest::newRow("path is a folder") << file(QStringLiteral("folder"));
}

void SettingsTest::writeErrorNamesThePath() {
    QFETCH(QString, path);
    QVERIFY(QDir().mkpath(file(QStringLiteral("folder"))));
    writeBytes(file(QStringLiteral("folder/inside.txt")), "untouched");
    try {
        tavrik::writeSettings(path, sample());
        // Reached only if no exception was thrown. QFAIL records the failure and returns from the
        // test, so it is not itself caught below.
        QFAIL("the write did not fail");
    } catch (const IniWriteError& error) {
        // The message is built from the path exactly as passed in and is read as UTF-8, so a
        // caller can show it to the user as it is.
        QCOMPARE(QString::fromUtf8(error.what()), QStringLiteral("Unable to write to ") + path);
    }
    QVERIFY(!QFile::exists(file(QStringLiteral("missing"))));
    QCOMPARE(readBytes(file(QStringLiteral("folder/inside.txt"))), QByteArray("untouched"));
    QCOMPARE(QDir(file()).entryList(QDir::Files), QStringList());
}

void SettingsTest::failedWriteLeavesOldFileIntact() {
    // Root writes anywhere, so the write is made to fail part-way by a limit
    // on the file size: the old file must come through whole.
    const QByteArray old("[Options]\nNumber=0\n; a comment that makes the file long enough\n");
    writeBytes(file(), old);
    {
        const FileSizeLimit limit(16);
        try {
            tavrik::writeSettings(file(), sample());
            QFAIL("the write did not fail");
        } catch (const IniWriteError& error) {
            QCOMPARE(QString::fromUtf8(error.what()),
                     QStringLiteral("Unable to write to ") + file());
        }
    }
    QCOMPARE(readBytes(file()), old);
    // Hidden files are listed too, so a temporary file left behind under a name starting with a
    // dot would also fail the test.
    QCOMPARE(QDir(dir_->path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("Settings.ini")});
}

void SettingsTest::pathIsBesideTheExecutable() {
    const QString before = tavrik::settingsFilePath();
    // The current folder is moved elsewhere to show that the path does not depend on where the
    // program was started.
    QVERIFY(QDir::setCurrent(dir_->path()));
    QCOMPARE(tavrik::settingsFilePath(), before);
    QCOMPARE(before, QCoreApplication::applicationDirPath() + QStringLiteral("/Settings.ini"));
    QVERIFY(QDir::isAbsolutePath(before));
}

// An installed program's folder is not writable: the file then goes to the
// user's configuration folder, unless the program's folder already has one.
void SettingsTest::pathFollowsTheProgramFolder_data() {
    QTest::addColumn<bool>("writable");
    QTest::addColumn<bool>("fileThere");
    QTest::addColumn<bool>("beside");
    QTest::newRow("writable folder") << true << false << true;
    QTest::newRow("writable folder with a file") << true << true << true;
    QTest::newRow("read-only folder") << false << false << false;
    QTest::newRow("read-only folder with a file (portable copy)") << false << true << true;
}

// Whether the folder is writable is passed in as a flag rather than set through permissions, so
// the read-only rows also work for root, who could write there anyway.
void SettingsTest::pathFollowsTheProgramFolder() {
    QFETCH(bool, writable);
    QFETCH(bool, fileThere);
    QFETCH(bool, beside);
    QVERIFY(QDir(dir_->path()).mkpath(QStringLiteral("bin")));
    const QString programDir = file(QStringLiteral("bin"));
    const QString userDir = file(QStringLiteral("config/Tavrik"));
    // An existing file decides before the flag does: with writable false and a file in bin the
    // path stays in bin, and without the file it moves to the user folder.
    if (fileThere) {
        writeBytes(programDir + QStringLiteral("/Settings.ini"), "[Options]\n");
    }
    QCOMPARE(tavrik::settingsFilePath(programDir, writable, userDir),
             (beside ? programDir : userDir) + QStringLiteral("/Settings.ini"));
}

void SettingsTest::writingCreatesTheUserFolder() {
    // This must come before the location is asked for. Otherwise the folder removed below would be
    // the user's real configuration folder.
    QStandardPaths::setTestModeEnabled(true);  // a folder of the test's own
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    // Clears what an earlier run may have left, so that the write has to create the folder itself.
    QDir(folder).removeRecursively();
    const QString path = folder + QStringLiteral("/Settings.ini");
    tavrik::writeSettings(path, sample());
    QCOMPARE(tavrik::readSettings(path).threshold, sample().threshold);
    QVERIFY(QDir(folder).removeRecursively());
    QStandardPaths::setTestModeEnabled(false);
}

// Starts a QCoreApplication without a GUI, so the tests need no display, and applicationDirPath()
// has the application object it relies on.
QTEST_GUILESS_MAIN(SettingsTest)
#include "SettingsTest.moc"
