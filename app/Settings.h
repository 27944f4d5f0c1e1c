// The options and the window's place kept in Settings.ini beside the executable.
#pragma once

#include <QString>
#include <cstdint>

#include "tavrik/engine.h"

namespace tavrik {

// The window's size at first start, and the least it can be made.
inline constexpr int kDefaultWindowWidth = 816;
inline constexpr int kDefaultWindowHeight = 609;
inline constexpr int kMinimumWindowWidth = 800;
inline constexpr int kMinimumWindowHeight = 600;

struct WindowSettings {
    // [Options]
    bool frameNumbers = false;               // "Number"
    bool wrap = false;                       // "Wrap"
    bool highlightLong = true;               // "Inter"
    std::int32_t threshold = 60;             // "time"
    Separator separator = Separator::Colon;  // "punkt" / "dvoe" / "defis"
    // [Position]
    int x = 0;                          // "X"
    int y = 0;                          // "Y"
    int height = kDefaultWindowHeight;  // "H", raised to at least the minimum
    int width = kDefaultWindowWidth;    // "W", raised to at least the minimum
};

// Where Settings.ini lives: beside the running executable when its folder is
// writable or already holds a Settings.ini (a portable copy keeps its file),
// otherwise in the user's configuration folder (AppConfigLocation), since an
// installed program's folder such as /usr/bin is not writable.
QString settingsFilePath();
// The same choice for given folders.
QString settingsFilePath(const QString& programDir, bool programDirWritable,
                         const QString& userConfigDir);

// Reads the file; a missing file, section or key gives the defaults. Of the
// three separator keys the last in the order punkt, dvoe, defis that reads as
// true decides; when none does, the colon is chosen.
WindowSettings readSettings(const QString& path);

// Writes the eleven keys in their order, keeping every other line of the
// file; creates the user's configuration folder when the file goes there.
// Throws IniWriteError ("Unable to write to <path>").
void writeSettings(const QString& path, const WindowSettings& settings);

}  // namespace tavrik
