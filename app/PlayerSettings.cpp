/*
 * Turns the player's sections of an INI file into a PlayerSettings value and back, and keeps the
 * list of text-and-recording pairs inside it. Reading clamps the numbers and drops incomplete
 * pairs, so odd values in the file still give usable settings. Writing starts from the file as it
 * stands and changes only the player's keys. Both walk the same numbered slots, and the list's
 * order is the slots' order.
 */
#include "PlayerSettings.h"

#include <algorithm>

#include "IniFile.h"

namespace tavrik::app {

namespace {

const QString kPlayer = QStringLiteral("Player");
const QString kRecordings = QStringLiteral("Recordings");

}  // namespace

QString PlayerSettings::recordingOf(const QString& textFile) const {
    for (const auto& [text, recording] : recordings) {
        if (text == textFile) {
            return recording;
        }
    }
    return {};
}

void PlayerSettings::remember(const QString& textFile, const QString& recording) {
    // The old pair goes first, so a text file has one entry and a repeated one moves to the front;
    // with 20 other pairs stored, the new one makes 21 and the last drops out.
    recordings.removeIf([&](const auto& entry) { return entry.first == textFile; });
    recordings.prepend({textFile, recording});
    while (recordings.size() > kMaxRecordings) {
        recordings.removeLast();
    }
}

PlayerSettings readPlayerSettings(const QString& path) {
    const IniFile ini(path);
    PlayerSettings settings;
    const int width = ini.readInteger(kPlayer, QStringLiteral("W"), 0);
    const int height = ini.readInteger(kPlayer, QStringLiteral("H"), 0);
    // Without a positive width and height, X and Y are ignored and the geometry stays empty.
    if (width > 0 && height > 0) {
        settings.geometry = QRect(ini.readInteger(kPlayer, QStringLiteral("X"), 0),
                                  ini.readInteger(kPlayer, QStringLiteral("Y"), 0), width, height);
    }
    settings.stepSeconds = std::clamp(ini.readInteger(kPlayer, QStringLiteral("Step"), 5), 1, 600);
    settings.speedPercent =
        std::clamp(ini.readInteger(kPlayer, QStringLiteral("Speed"), 100), 50, 200);
    settings.volume = std::clamp(ini.readInteger(kPlayer, QStringLiteral("Volume"), 100), 0, 100);
    settings.follow = ini.readBool(kPlayer, QStringLiteral("Follow"), false);
    for (int i = 1; i <= kMaxRecordings; ++i) {
        const auto text = ini.readString(kRecordings, QStringLiteral("Text%1").arg(i));
        const auto recording = ini.readString(kRecordings, QStringLiteral("Recording%1").arg(i));
        // Blanked slots are skipped and the gap closes: slots 1 and 3 load as entries 0 and 1.
        if (text && recording && !text->isEmpty() && !recording->isEmpty()) {
            settings.recordings.append({*text, *recording});
        }
    }
    return settings;
}

void writePlayerSettings(const QString& path, const PlayerSettings& settings) {
    IniFile ini(path);
    // A window not placed yet leaves the position keys in the file untouched.
    if (!settings.geometry.isEmpty()) {
        ini.writeInteger(kPlayer, QStringLiteral("X"), settings.geometry.x());
        ini.writeInteger(kPlayer, QStringLiteral("Y"), settings.geometry.y());
        ini.writeInteger(kPlayer, QStringLiteral("W"), settings.geometry.width());
        ini.writeInteger(kPlayer, QStringLiteral("H"), settings.geometry.height());
    }
    ini.writeInteger(kPlayer, QStringLiteral("Step"), settings.stepSeconds);
    ini.writeInteger(kPlayer, QStringLiteral("Speed"), settings.speedPercent);
    ini.writeInteger(kPlayer, QStringLiteral("Volume"), settings.volume);
    ini.writeBool(kPlayer, QStringLiteral("Follow"), settings.follow);
    for (int i = 1; i <= kMaxRecordings; ++i) {
        // With 2 pairs and an old Text3 in the file, slot 3 is blanked so that its pair cannot
        // come back; a slot 4 the file never had is not created.
        const bool has = i <= settings.recordings.size();
        const auto& entry = has ? settings.recordings.at(i - 1) : QPair<QString, QString>{};
        // An emptied slot stays as an empty key: the file keeps its lines.
        if (has || ini.readString(kRecordings, QStringLiteral("Text%1").arg(i))) {
            ini.writeString(kRecordings, QStringLiteral("Text%1").arg(i), entry.first);
            ini.writeString(kRecordings, QStringLiteral("Recording%1").arg(i), entry.second);
        }
    }
    ini.save();
}

}  // namespace tavrik::app
