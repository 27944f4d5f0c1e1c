// The options and the window's place kept in Settings.ini beside the executable.
#pragma once

#include <QString>
#include <cstdint>

#include "tavrik/engine.h"

namespace tavrik {

struct WindowSettings {
    // [Options]
    bool frameNumbers = false;               // "Number"
    bool wrap = false;                       // "Wrap"
    bool highlightLong = true;               // "Inter"
    std::int32_t threshold = 60;             // "time"
    Separator separator = Separator::Colon;  // "punkt" / "dvoe" / "defis"
    // [Position]
    int x = 0;         // "X"
    int y = 0;         // "Y"
    int height = 609;  // "H", raised to at least 600
    int width = 816;   // "W", raised to at least 800
};

// Settings.ini in the folder of the running executable.
QString settingsFilePath();

// Reads the file; a missing file, section or key gives the defaults. Of the
// three separator keys the last in the order punkt, dvoe, defis that reads as
// true decides; when none does, the colon is chosen.
WindowSettings readSettings(const QString& path);

// Writes the eleven keys in their order, keeping every other line of the
// file. Throws IniWriteError ("Unable to write to <path>").
void writeSettings(const QString& path, const WindowSettings& settings);

}  // namespace tavrik
