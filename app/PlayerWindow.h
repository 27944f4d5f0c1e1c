// The recording's player: a small window of its own beside the text, so that
// the main window's controls keep their places. A video shows in it; an audio
// file shows only the controls: play/pause, the position slider, the position
// and the length as timecodes in the text's form, the speed and the volume.
//
// Seeking: the media backend drops a seek asked for before playback has
// started, so a seek asked for then is kept and made as soon as the position
// first moves; and right after a seek it may still report a position from
// before it, which is passed over.
#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "tavrik/engine.h"

class QAudioOutput;
class QComboBox;
class QLabel;
class QMediaPlayer;
class QSlider;
class QToolButton;
class QVideoWidget;

namespace tavrik::app {

class PlayerWindow : public QWidget {
    Q_OBJECT
  public:
    explicit PlayerWindow(QWidget* parent = nullptr);
    ~PlayerWindow() override;

    // The form the position and the length are written in (the check's
    // separator and frame numbers), asked for whenever they are shown.
    void setTimecodeForm(std::function<CheckOptions()> form) { form_ = std::move(form); }

    // Opens a recording: a file that does not exist or is not a regular file
    // is refused at once (false, `error` in Russian); a file the backend
    // cannot play is told later by failed(). The previous recording is closed.
    bool open(const QString& path, QString* error);
    const QString& recording() const { return recording_; }
    bool hasRecording() const { return !recording_.isEmpty(); }

    void togglePlay();
    void playFrom(qint64 milliseconds);
    // Moves the position by `milliseconds` (back when negative), playing or not.
    void step(qint64 milliseconds);
    qint64 position() const;
    // 0 until the backend knows it.
    qint64 duration() const;
    bool isPlaying() const;

    double speed() const;
    void setSpeed(double speed);  // 0.5-2
    int volume() const;           // 0-100
    void setVolume(int volume);

    QMediaPlayer* mediaPlayer() const { return player_; }

  signals:
    void positionChanged(qint64 milliseconds);
    void durationChanged(qint64 milliseconds);
    // The recording cannot be played; the message is Russian.
    void failed(const QString& message);

  private:
    void onPosition(qint64 milliseconds);
    void showTimes();
    void seek(qint64 milliseconds);
    void seekNow(qint64 milliseconds);
    QString timecode(qint64 milliseconds) const;

    std::function<CheckOptions()> form_;
    QString recording_;
    QMediaPlayer* player_ = nullptr;
    QAudioOutput* audio_ = nullptr;
    QVideoWidget* video_ = nullptr;
    QToolButton* play_ = nullptr;
    QSlider* slider_ = nullptr;
    QLabel* times_ = nullptr;
    QComboBox* speed_ = nullptr;
    QSlider* volume_ = nullptr;
    std::optional<qint64> pendingSeek_;
    std::optional<qint64> settling_;  // the last seek's target, until a report near it
    int settleReports_ = 0;
    bool sliderHeld_ = false;
};

}  // namespace tavrik::app
