/*
 * Plays one recording through Qt's media player and keeps the window's controls in step with it.
 * The slider, step() and playFrom() all go through seek(), which either holds the target until
 * playback has started or hands it to seekNow(). Reports come back to onPosition(), which deals
 * with an outstanding target before it moves the slider, rewrites the times and tells listeners.
 * Until then position() gives the target instead of the backend's figure, so the display and
 * further steps build on where playback is going.
 */
#include "PlayerWindow.h"

#include <QAudioOutput>
#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMediaPlayer>
#include <QSlider>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QVideoWidget>
#include <algorithm>
#include <cmath>

#include "tavrik/recording.h"

namespace tavrik::app {

namespace {

constexpr double kSpeeds[] = {0.5, 0.75, 1.0, 1.25, 1.5, 2.0};

// Three significant digits and a decimal comma: 0.75 gives "0,75×", 1.0 gives "1×".
QString speedText(double speed) {
    return QString::number(speed, 'g', 3).replace(QLatin1Char('.'), QLatin1Char(',')) +
           QStringLiteral("×");
}

}  // namespace

// Qt::Window keeps this a separate window although a parent, when given, owns and deletes it. The
// widgets made without a parent become its children through the layout.
PlayerWindow::PlayerWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("PlayerWindow"));
    setWindowTitle(QStringLiteral("Запись"));
    player_ = new QMediaPlayer(this);
    audio_ = new QAudioOutput(this);
    player_->setAudioOutput(audio_);

    video_ = new QVideoWidget;
    video_->setObjectName(QStringLiteral("playerVideo"));
    video_->setMinimumSize(320, 180);
    video_->hide();
    player_->setVideoOutput(video_);

    play_ = new QToolButton;
    play_->setObjectName(QStringLiteral("playerPlay"));
    play_->setToolTip(QStringLiteral("Воспроизвести или остановить (F4)"));
    slider_ = new QSlider(Qt::Horizontal);
    slider_->setObjectName(QStringLiteral("playerPosition"));
    times_ = new QLabel;
    times_->setObjectName(QStringLiteral("playerTimes"));
    speed_ = new QComboBox;
    speed_->setObjectName(QStringLiteral("playerSpeed"));
    for (const double speed : kSpeeds) {
        speed_->addItem(speedText(speed), speed);
    }
    // The place of 1.0 in kSpeeds; it must follow any change to that list.
    speed_->setCurrentIndex(2);
    volume_ = new QSlider(Qt::Horizontal);
    volume_->setObjectName(QStringLiteral("playerVolume"));
    volume_->setRange(0, 100);
    volume_->setValue(100);
    volume_->setMaximumWidth(120);

    auto* row = new QHBoxLayout;
    row->addWidget(play_);
    row->addWidget(slider_, 1);
    row->addWidget(times_);
    auto* settingsRow = new QHBoxLayout;
    settingsRow->addWidget(new QLabel(QStringLiteral("Скорость")));
    settingsRow->addWidget(speed_);
    settingsRow->addStretch(1);
    settingsRow->addWidget(new QLabel(QStringLiteral("Громкость")));
    settingsRow->addWidget(volume_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(video_, 1);
    layout->addLayout(row);
    layout->addLayout(settingsRow);

    connect(play_, &QToolButton::clicked, this, &PlayerWindow::togglePlay);
    connect(slider_, &QSlider::sliderPressed, this, [this] { sliderHeld_ = true; });
    connect(slider_, &QSlider::sliderReleased, this, [this] {
        sliderHeld_ = false;
        seek(slider_->value());
    });
    connect(slider_, &QSlider::actionTriggered, this, [this](int action) {
        // A click or a key on the groove moves at once; a drag on release.
        if (action != QAbstractSlider::SliderMove) {
            // The action is signalled before the slider's value changes, so value() would still
            // give the old place.
            seek(slider_->sliderPosition());
        }
    });
    connect(speed_, &QComboBox::currentIndexChanged, this,
            [this] { player_->setPlaybackRate(speed()); });
    connect(volume_, &QSlider::valueChanged, this,
            [this](int value) { audio_->setVolume(static_cast<float>(value) / 100.0F); });
    connect(player_, &QMediaPlayer::positionChanged, this, &PlayerWindow::onPosition);
    connect(player_, &QMediaPlayer::durationChanged, this, [this](qint64 length) {
        // Slider values are int: a length past 2,147,483,647 ms, about 24.8 days, is cut to that.
        slider_->setRange(0, static_cast<int>(std::min<qint64>(length, INT32_MAX)));
        showTimes();
        emit durationChanged(length);
    });
    connect(player_, &QMediaPlayer::playbackStateChanged, this,
            [this] { play_->setText(isPlaying() ? QStringLiteral("❚❚") : QStringLiteral("▶")); });
    connect(player_, &QMediaPlayer::hasVideoChanged, this, [this](bool video) {
        video_->setVisible(video);
        adjustSize();
    });
    connect(player_, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error error) {
        if (error == QMediaPlayer::NoError || recording_.isEmpty()) {
            return;
        }
        const QString name = QFileInfo(recording_).fileName();
        // Clearing the path makes hasRecording() false and silences further errors of the same
        // file, so failed() comes once per opening. The name for the message has to be taken
        // before this.
        recording_.clear();
        pendingSeek_.reset();
        emit failed(QStringLiteral("Не удалось воспроизвести запись «%1»: формат не "
                                   "поддерживается или файл повреждён.")
                        .arg(name));
    });
    play_->setText(QStringLiteral("▶"));
    showTimes();
}

PlayerWindow::~PlayerWindow() = default;

bool PlayerWindow::open(const QString& path, QString* error) {
    const QFileInfo info(path);
    QString problem;
    if (!info.exists()) {
        problem = QStringLiteral("Файл записи «%1» не найден.").arg(path);
    } else if (!info.isFile()) {
        problem = QStringLiteral("«%1» — не файл записи.").arg(path);
    } else if (!info.isReadable()) {
        problem = QStringLiteral("Файл записи «%1» не читается.").arg(path);
    }
    if (!problem.isEmpty()) {
        if (error != nullptr) {
            *error = problem;
        }
        return false;
    }
    // Reached only with a usable path, so a refused file leaves the previous recording open and
    // playing.
    player_->stop();
    pendingSeek_.reset();
    settling_.reset();
    // Set before setSource(), as the error handler ignores errors while no recording is named.
    recording_ = info.absoluteFilePath();
    setWindowTitle(QStringLiteral("Запись — %1").arg(info.fileName()));
    video_->hide();
    player_->setSource(QUrl::fromLocalFile(recording_));
    showTimes();
    return true;
}

void PlayerWindow::togglePlay() {
    if (recording_.isEmpty()) {
        return;
    }
    if (isPlaying()) {
        player_->pause();
    } else {
        player_->play();
    }
}

void PlayerWindow::playFrom(qint64 milliseconds) {
    if (recording_.isEmpty()) {
        return;
    }
    // When stopped, this only stores the target; play() then brings the report on which
    // onPosition() makes the seek.
    seek(milliseconds);
    player_->play();
}

void PlayerWindow::step(qint64 milliseconds) {
    if (recording_.isEmpty()) {
        return;
    }
    // Two quick steps of 5000 from 10000 reach 20000 even before the backend answers, since
    // position() returns the outstanding target; -5000 from 3000 stops at 0.
    seek(std::max<qint64>(0, position() + milliseconds));
}

void PlayerWindow::seek(qint64 milliseconds) {
    const qint64 length = player_->duration();
    // A length of 0 is not known yet and sets no upper bound; with 60000 known, 90000 becomes
    // 60000.
    if (length > 0) {
        milliseconds = std::min(milliseconds, length);
    }
    milliseconds = std::max<qint64>(milliseconds, 0);
    if (player_->playbackState() == QMediaPlayer::StoppedState) {
        // Made once playback has started (see onPosition).
        pendingSeek_ = milliseconds;
        slider_->setValue(static_cast<int>(milliseconds));
        showTimes();
        return;
    }
    pendingSeek_.reset();
    seekNow(milliseconds);
}

void PlayerWindow::seekNow(qint64 milliseconds) {
    // Stored before setPosition(), so that a report raised during that call already meets the new
    // target.
    settling_ = milliseconds;
    settleReports_ = 0;
    player_->setPosition(milliseconds);
}

qint64 PlayerWindow::position() const {
    if (pendingSeek_) {
        return *pendingSeek_;
    }
    return settling_.value_or(player_->position());
}

qint64 PlayerWindow::duration() const {
    return player_->duration();
}

bool PlayerWindow::isPlaying() const {
    return player_->playbackState() == QMediaPlayer::PlayingState;
}

double PlayerWindow::speed() const {
    return speed_->currentData().toDouble();
}

void PlayerWindow::setSpeed(double speed) {
    int nearest = 0;
    for (int i = 0; i < speed_->count(); ++i) {
        // The strict comparison leaves a tie with the slower speed: 1.75 lies midway between 1.5
        // and 2.0 and picks 1.5.
        if (std::abs(speed_->itemData(i).toDouble() - speed) <
            std::abs(speed_->itemData(nearest).toDouble() - speed)) {
            nearest = i;
        }
    }
    speed_->setCurrentIndex(nearest);
}

int PlayerWindow::volume() const {
    return volume_->value();
}

void PlayerWindow::setVolume(int volume) {
    volume_->setValue(std::clamp(volume, 0, 100));
}

void PlayerWindow::onPosition(qint64 milliseconds) {
    // The report that carries out the kept seek goes no further, so listeners do not jump to the
    // beginning first.
    if (pendingSeek_ && player_->playbackState() != QMediaPlayer::StoppedState) {
        const qint64 target = *pendingSeek_;
        pendingSeek_.reset();
        seekNow(target);
        return;
    }
    if (settling_) {
        // A report from before the seek: at most a few, at most a second away.
        constexpr qint64 kNear = 1000;
        // With a target of 60000, a report of 2000 is passed over four times and accepted the
        // fifth, so a backend that lands elsewhere cannot freeze the display; 60400 is accepted at
        // once.
        if (std::abs(milliseconds - *settling_) > kNear && ++settleReports_ < 5) {
            return;
        }
        settling_.reset();
    }
    // During a drag only the handle is left alone; the times and listeners still follow playback.
    // setValue() does not raise actionTriggered, so a report never turns into a seek.
    if (!sliderHeld_) {
        slider_->setValue(static_cast<int>(std::min<qint64>(milliseconds, INT32_MAX)));
    }
    showTimes();
    emit positionChanged(milliseconds);
}

QString PlayerWindow::timecode(qint64 milliseconds) const {
    const CheckOptions options = form_ ? form_() : CheckOptions{};
    return QString::fromStdString(formatTimecode(milliseconds, options));
}

void PlayerWindow::showTimes() {
    times_->setText(timecode(position()) + QStringLiteral(" / ") + timecode(duration()));
}

}  // namespace tavrik::app
