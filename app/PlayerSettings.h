// The player's part of Settings.ini: section "Player" (its window's place
// and size, the step of F2/F3, the speed, the volume, following the
// recording) and section "Recordings" (the last recording of each text file,
// the most recent first).
#pragma once

#include <QList>
#include <QPair>
#include <QRect>
#include <QString>

namespace tavrik::app {

struct PlayerSettings {
    QRect geometry;          // "X", "Y", "W", "H"; empty: not placed yet
    int stepSeconds = 5;     // "Step"
    int speedPercent = 100;  // "Speed"
    int volume = 100;        // "Volume"
    bool follow = false;     // "Follow"
    // Text file -> its recording ("Text1"/"Recording1", …).
    QList<QPair<QString, QString>> recordings;

    // The recording last opened with `textFile`; empty when none.
    QString recordingOf(const QString& textFile) const;
    // Remembers it, first in the list; keeps the newest kMaxRecordings.
    void remember(const QString& textFile, const QString& recording);

    friend bool operator==(const PlayerSettings&, const PlayerSettings&) = default;
};

inline constexpr int kMaxRecordings = 20;

PlayerSettings readPlayerSettings(const QString& path);
// Keeps every other line of the file. Throws IniWriteError.
void writePlayerSettings(const QString& path, const PlayerSettings& settings);

}  // namespace tavrik::app
