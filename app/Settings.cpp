/*
 * Chooses where Settings.ini lives and carries WindowSettings to and from it. Reading and writing
 * use the same section and key names, so a name changed in one must be changed in the other or the
 * saved value is lost on the next start. The separator is a single value in the struct but three
 * flags in the file, which reading has to bring back to one.
 */
#include "Settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <algorithm>

#include "IniFile.h"

namespace tavrik {

namespace {

const QString kOptions = QStringLiteral("Options");
const QString kPosition = QStringLiteral("Position");
const QString kFileName = QStringLiteral("Settings.ini");

}  // namespace

// Takes its facts as arguments and asks the disk only whether the file exists. With no user folder
// to fall back on, the path beside the program is returned even if it cannot be written.
QString settingsFilePath(const QString& programDir, bool programDirWritable,
                         const QString& userConfigDir) {
    const QString beside = QDir(programDir).filePath(kFileName);
    if (programDirWritable || QFileInfo::exists(beside) || userConfigDir.isEmpty()) {
        return beside;
    }
    return QDir(userConfigDir).filePath(kFileName);
}

QString settingsFilePath() {
    const QString programDir = QCoreApplication::applicationDirPath();
    return settingsFilePath(programDir, QFileInfo(programDir).isWritable(),
                            QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation));
}

WindowSettings readSettings(const QString& path) {
    const IniFile ini(path);
    // A default-constructed struct supplies the fallback values, so the defaults are kept in
    // Settings.h alone.
    const WindowSettings defaults;
    WindowSettings s;
    s.frameNumbers = ini.readBool(kOptions, QStringLiteral("Number"), defaults.frameNumbers);
    s.wrap = ini.readBool(kOptions, QStringLiteral("Wrap"), defaults.wrap);
    s.highlightLong = ini.readBool(kOptions, QStringLiteral("Inter"), defaults.highlightLong);
    s.threshold = ini.readInteger(kOptions, QStringLiteral("time"), defaults.threshold);

    // The three keys act like the radio buttons they are read into, in this
    // order: the last that reads true decides. A hand-edited file may have
    // none of them true; the colon is kept then, so a check always has a
    // timecode pattern.
    s.separator = Separator::Colon;
    if (ini.readBool(kOptions, QStringLiteral("punkt"), false)) {
        s.separator = Separator::Dot;
    }
    // The fallback here is true, unlike the other two: a file with punkt true and no dvoe key
    // gives the colon.
    if (ini.readBool(kOptions, QStringLiteral("dvoe"), true)) {
        s.separator = Separator::Colon;
    }
    if (ini.readBool(kOptions, QStringLiteral("defis"), false)) {
        s.separator = Separator::Hyphen;
    }

    s.x = ini.readInteger(kPosition, QStringLiteral("X"), defaults.x);
    s.y = ini.readInteger(kPosition, QStringLiteral("Y"), defaults.y);
    // A stored height of 400 becomes 600, while 700 stays. The position above is taken as it
    // stands, negative values included.
    s.height = std::max(ini.readInteger(kPosition, QStringLiteral("H"), defaults.height),
                        kMinimumWindowHeight);
    s.width = std::max(ini.readInteger(kPosition, QStringLiteral("W"), defaults.width),
                       kMinimumWindowWidth);
    return s;
}

void writeSettings(const QString& path, const WindowSettings& settings) {
    // The user's configuration folder may not exist yet; any other missing
    // folder is the caller's mistake and fails the write.
    const QString folder = QFileInfo(path).absolutePath();
    if (folder == QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)) {
        QDir().mkpath(folder);
    }
    IniFile ini(path);
    ini.writeBool(kOptions, QStringLiteral("Number"), settings.frameNumbers);
    ini.writeBool(kOptions, QStringLiteral("Wrap"), settings.wrap);
    ini.writeBool(kOptions, QStringLiteral("Inter"), settings.highlightLong);
    ini.writeInteger(kOptions, QStringLiteral("time"), settings.threshold);
    // Just one of the three flags is written as true, so the order in which readSettings tests
    // them does not matter for a file saved here.
    ini.writeBool(kOptions, QStringLiteral("punkt"), settings.separator == Separator::Dot);
    ini.writeBool(kOptions, QStringLiteral("dvoe"), settings.separator == Separator::Colon);
    ini.writeBool(kOptions, QStringLiteral("defis"), settings.separator == Separator::Hyphen);
    ini.writeInteger(kPosition, QStringLiteral("X"), settings.x);
    ini.writeInteger(kPosition, QStringLiteral("Y"), settings.y);
    // The size goes out as given; the minimum is applied only on reading.
    ini.writeInteger(kPosition, QStringLiteral("H"), settings.height);
    ini.writeInteger(kPosition, QStringLiteral("W"), settings.width);
    ini.save();
}

}  // namespace tavrik
