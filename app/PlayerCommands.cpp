/*
 * Ties a recording player to the text editor: actions, clicks and drops open a recording, play it
 * from a timecode in the text or the results table, and insert its position into the text. The
 * player window is made when a recording is first opened, so the commands check hasRecording()
 * before they use it. While the recording plays, its position signal drives follow(), which looks
 * up the matching paragraph in a sorted list of timecodes and moves the mark and the caret there.
 * Settings are loaded into settings_, applied when the player is made, and gathered from it again
 * on saving.
 */
#include "PlayerCommands.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>
#include <QWidget>
#include <algorithm>

#include "MessageBoxes.h"
#include "PlayerWindow.h"
#include "ResultsTable.h"
#include "SourceEditor.h"
#include "tavrik/recording.h"

namespace tavrik::app {

namespace {

// The types the player offers in its dialog and takes when dropped.
const QStringList kRecordingSuffixes = {
    QStringLiteral("wav"),  QStringLiteral("mp3"), QStringLiteral("ogg"), QStringLiteral("oga"),
    QStringLiteral("opus"), QStringLiteral("m4a"), QStringLiteral("aac"), QStringLiteral("flac"),
    QStringLiteral("wma"),  QStringLiteral("mp4"), QStringLiteral("m4v"), QStringLiteral("mkv"),
    QStringLiteral("webm"), QStringLiteral("avi"), QStringLiteral("mov")};

// The window owns the action, and adding it there is what makes the shortcut work while the window
// is active, even if no menu holds the action.
QAction* makeAction(QWidget& window, const char* name, const QString& text,
                    const QList<QKeySequence>& keys) {
    auto* action = new QAction(text, &window);
    action->setObjectName(QString::fromLatin1(name));
    action->setShortcuts(keys);
    action->setShortcutContext(Qt::WindowShortcut);
    action->setShortcutVisibleInContextMenu(true);
    window.addAction(action);
    return action;
}

QString dialogFilter() {
    QStringList patterns;
    for (const QString& suffix : kRecordingSuffixes) {
        patterns << QStringLiteral("*.") + suffix;
    }
    return QStringLiteral("Записи (%1);;Все файлы (*)").arg(patterns.join(QLatin1Char(' ')));
}

}  // namespace

PlayerCommands::PlayerCommands(QWidget& window, SourceEditor& editor,
                               std::function<CheckOptions()> options)
    : QObject(&window), window_(window), editor_(editor), options_(std::move(options)) {
    open_ = makeAction(window, "openRecordingAction", QStringLiteral("Открыть запись…"),
                       {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O)});
    playPause_ = makeAction(window, "playPauseAction", QStringLiteral("Воспроизвести / пауза"),
                            {QKeySequence(Qt::Key_F4)});
    back_ = makeAction(window, "backAction", QStringLiteral("Назад"), {QKeySequence(Qt::Key_F3)});
    forward_ =
        makeAction(window, "forwardAction", QStringLiteral("Вперёд"), {QKeySequence(Qt::Key_F2)});
    playHere_ = makeAction(
        window, "playHereAction", QStringLiteral("Воспроизвести с тайм-кода"),
        {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)});
    insertPosition_ =
        makeAction(window, "insertPositionAction", QStringLiteral("Вставить позицию записи"),
                   {QKeySequence(Qt::CTRL | Qt::Key_T)});
    follow_ = makeAction(window, "followAction", QStringLiteral("Следовать за записью"), {});
    follow_->setCheckable(true);

    connect(open_, &QAction::triggered, this, &PlayerCommands::open);
    connect(playPause_, &QAction::triggered, this, [this] {
        if (hasRecording()) {
            player_->togglePlay();
        } else {
            QApplication::beep();
        }
    });
    connect(back_, &QAction::triggered, this, [this] {
        if (hasRecording()) {
            // The step is set in seconds and the player takes milliseconds: 5 gives -5000.
            // Widening comes before the product, so the multiplication is done in 64 bits.
            player_->step(-qint64{settings_.stepSeconds} * 1000);
        }
    });
    connect(forward_, &QAction::triggered, this, [this] {
        if (hasRecording()) {
            player_->step(qint64{settings_.stepSeconds} * 1000);
        }
    });
    // One shortcut serves both places. The focus may sit on a child of the table, such as its
    // viewport, so descendants count as the table too; with the focus anywhere else the caret in
    // the text decides.
    connect(playHere_, &QAction::triggered, this, [this] {
        QWidget* focus = QApplication::focusWidget();
        if (table_ != nullptr && focus != nullptr &&
            (focus == table_ || table_->isAncestorOf(focus))) {
            playTableRow();
        } else {
            playAtCaret();
        }
    });
    connect(insertPosition_, &QAction::triggered, this, &PlayerCommands::insertPosition);
    // Connected to toggled, not triggered, so that setChecked in loadSettings comes through here
    // as well. Switching off forgets the followed paragraph, so that switching on again marks it
    // even if it is the same one; the null cursor tells listeners that there is no mark.
    connect(follow_, &QAction::toggled, this, [this](bool on) {
        settings_.follow = on;
        if (!on) {
            followedBlock_ = -1;
            emit followMarkChanged(QTextCursor());
        }
    });
    // An edit only sets the flag; the list is rebuilt in follow() when it is next needed, not at
    // each keystroke.
    const auto textChanged = [this] { momentsStale_ = true; };
    connect(&editor_, &QPlainTextEdit::textChanged, this, textChanged);
    connect(&editor_, &SourceEditor::documentReplaced, this, textChanged);

    // Ctrl+click on a timecode; a recording dropped on the window. This
    // filter comes after the file commands' and so sees a drop first.
    viewport_ = editor_.viewport();
    viewport_->installEventFilter(this);
    window_.installEventFilter(this);
}

PlayerCommands::~PlayerCommands() = default;

// Goes by the last extension alone, in any letter case: "talk.part1.MP3" counts as "mp3". The
// content is not looked at.
bool PlayerCommands::isRecordingFile(const QString& path) {
    return kRecordingSuffixes.contains(QFileInfo(path).suffix().toLower());
}

QList<QAction*> PlayerCommands::editorActions() const {
    return {open_, playHere_, insertPosition_, follow_};
}

QList<QAction*> PlayerCommands::tableActions() const {
    return {playHere_};
}

void PlayerCommands::setTable(ui::ResultsTable* table) {
    table_ = table;
}

// The name is stored first because openRecording files the recording under textFile_. A remembered
// recording that no longer exists is passed over without a message, and one that is already open
// is not opened again, which leaves its playback undisturbed. With an empty name the current
// recording stays as it is.
void PlayerCommands::setTextFile(const QString& textFile) {
    textFile_ = textFile;
    if (textFile.isEmpty()) {
        return;
    }
    const QString recording = settings_.recordingOf(textFile);
    if (!recording.isEmpty() && QFileInfo(recording).isFile() &&
        (player_ == nullptr || player_->recording() != recording)) {
        openRecording(recording);
    }
}

// Volume, speed and geometry are taken from settings_ only at this moment, so loadSettings has to
// run before the first recording is opened for them to reach the player. Speed is kept in percent:
// 125 becomes 1.25.
PlayerWindow& PlayerCommands::ensurePlayer() {
    if (player_ == nullptr) {
        player_ = new PlayerWindow(&window_);
        player_->setTimecodeForm(options_);
        player_->addActions({playPause_, back_, forward_, playHere_, insertPosition_});
        player_->setVolume(settings_.volume);
        player_->setSpeed(settings_.speedPercent / 100.0);
        if (!settings_.geometry.isEmpty()) {
            player_->setGeometry(settings_.geometry);
        } else {
            player_->resize(420, player_->sizeHint().height());
        }
        connect(player_, &PlayerWindow::failed, this, &PlayerCommands::showError);
        // The only connection to follow(), which may therefore use player_ without a null check.
        connect(player_, &PlayerWindow::positionChanged, this, &PlayerCommands::follow);
    }
    return *player_;
}

void PlayerCommands::showError(const QString& message) {
    showErrorBox(window_.isVisible() ? &window_ : nullptr, message);
}

void PlayerCommands::open() {
    QString folder;
    if (player_ != nullptr && player_->hasRecording()) {
        folder = QFileInfo(player_->recording()).absolutePath();
    } else if (!textFile_.isEmpty()) {
        folder = QFileInfo(textFile_).absolutePath();
    }
    const QString path = QFileDialog::getOpenFileName(&window_, QStringLiteral("Открыть запись"),
                                                      folder, dialogFilter());
    if (!path.isEmpty()) {
        openRecording(path);
    }
}

// A failed open is reported here, so callers need not show anything; the pairing with the text
// file is then not remembered.
bool PlayerCommands::openRecording(const QString& path) {
    PlayerWindow& player = ensurePlayer();
    QString error;
    if (!player.open(path, &error)) {
        showError(error);
        return false;
    }
    if (!textFile_.isEmpty()) {
        settings_.remember(textFile_, player.recording());
    }
    // The text keeps the keyboard: the player shows beside it.
    const bool textActive = QApplication::activeWindow() == &window_;
    player.setAttribute(Qt::WA_ShowWithoutActivating);
    player.show();
    player.raise();
    // The window is activated again only if it was active before the player was shown; otherwise
    // opening a recording would pull the focus from another window.
    if (textActive) {
        window_.activateWindow();
    }
    return true;
}

bool PlayerCommands::hasRecording() const {
    return player_ != nullptr && player_->hasRecording();
}

// A duration of zero or less counts as not known, so no timecode is reported as past the end until
// the player has a length.
std::optional<qint64> PlayerCommands::recordingLength() const {
    if (!hasRecording() || player_->duration() <= 0) {
        return std::nullopt;
    }
    return player_->duration();
}

// Finds the time that applies at the cursor, going back paragraph by paragraph until timecodeAt
// yields one. With onTimecode set, the cursor must touch the timecode itself, and earlier
// paragraphs are not searched.
std::optional<qint64> PlayerCommands::momentAt(const QTextCursor& cursor, bool onTimecode) const {
    const CheckOptions options = options_();
    QTextBlock block = cursor.block();
    // The paragraph of the cursor, then those before it: a timecode never
    // spans two paragraphs.
    for (bool first = true; block.isValid(); block = block.previous(), first = false) {
        const QString text = block.text();
        const QByteArray utf8 = text.toUtf8();
        // The cursor counts UTF-16 units while timecodeAt takes a byte offset into UTF-8, so the
        // text before the cursor is converted and measured: after "Да " the position is 3 and the
        // offset 5. In earlier paragraphs the search starts from the end of the text.
        const std::size_t offset =
            first ? static_cast<std::size_t>(text.left(cursor.positionInBlock()).toUtf8().size())
                  : static_cast<std::size_t>(utf8.size());
        const auto moment =
            timecodeAt(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())),
                       offset, options);
        if (moment) {
            // Both ends count as on the timecode: for one from byte 5 to 10, offsets 5 and 10 are
            // accepted, 4 and 11 are not.
            if (onTimecode && (!first || offset < moment->begin || offset > moment->end)) {
                return std::nullopt;
            }
            return moment->milliseconds;
        }
        if (onTimecode) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

std::vector<PastEnd> PlayerCommands::pastEndOf(const CheckResult& result) const {
    const auto length = recordingLength();
    if (!length) {
        return {};
    }
    return pastEnd(result, *length);
}

QString PlayerCommands::checkHint(const CheckResult& result) const {
    const std::size_t count = pastEndOf(result).size();
    return count == 0 ? QString() : QStringLiteral("Тайм-кодов после конца записи: %1").arg(count);
}

void PlayerCommands::playAtCaret() {
    // Without a recording the moment stays empty too, so the single test below covers both cases
    // and player_ is valid after it.
    const auto moment = hasRecording() ? momentAt(editor_.textCursor(), false) : std::nullopt;
    if (!moment) {
        QApplication::beep();
        return;
    }
    player_->playFrom(*moment);
}

void PlayerCommands::playTableRow() {
    if (!hasRecording() || table_ == nullptr || !table_->currentIndex().isValid()) {
        QApplication::beep();
        return;
    }
    const int row = table_->currentIndex().row();
    const QAbstractItemModel* model = table_->model();
    // Interval rows are those with a difference in column 4.
    if (model->index(row, 4).data().toString().isEmpty()) {
        QApplication::beep();
        return;
    }
    // Column 0 holds the text of the row's first timecode, read with the same options as the
    // editor's text.
    const QByteArray first = model->index(row, 0).data().toString().toUtf8();
    const auto moment = timecodeAt(
        std::string_view(first.constData(), static_cast<std::size_t>(first.size())), 0, options_());
    if (!moment) {
        QApplication::beep();
        return;
    }
    player_->playFrom(moment->milliseconds);
}

void PlayerCommands::insertPosition() {
    if (!hasRecording() || editor_.isReadOnly()) {
        QApplication::beep();
        return;
    }
    QTextCursor cursor = editor_.textCursor();
    // insertText replaces a selection if there is one. The cursor is a copy, so it is set back to
    // bring the caret behind the inserted timecode.
    cursor.insertText(QString::fromStdString(formatTimecode(player_->position(), options_())));
    editor_.setTextCursor(cursor);
}

// Runs at each position change, so it does as little as it can: the list is rebuilt only after an
// edit, and nothing moves while the paragraph stays the same.
void PlayerCommands::follow(qint64 position) {
    if (!follow_->isChecked() || !player_->isPlaying()) {
        return;
    }
    if (momentsStale_) {
        moments_.clear();
        const CheckOptions options = options_();
        for (QTextBlock block = editor_.document()->begin(); block.isValid();
             block = block.next()) {
            const QByteArray utf8 = block.text().toUtf8();
            for (const auto& moment : timecodeMoments(
                     std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())),
                     options)) {
                moments_.push_back({moment.milliseconds, block.blockNumber()});
            }
        }
        // Stable, so that timecodes of equal time keep their order in the text; the search for the
        // first of them below relies on it.
        std::stable_sort(moments_.begin(), moments_.end(), [](const Moment& a, const Moment& b) {
            return a.milliseconds < b.milliseconds;
        });
        momentsStale_ = false;
        // An edit may have shifted the block numbers, so the old one no longer identifies the
        // paragraph.
        followedBlock_ = -1;
    }
    // The latest timecode at or before the position; of equal ones, the
    // first in the text.
    auto after = std::upper_bound(
        moments_.begin(), moments_.end(), position,
        [](qint64 value, const Moment& moment) { return value < moment.milliseconds; });
    // The position is before the earliest timecode: mark and caret stay where they are.
    if (after == moments_.begin()) {
        return;
    }
    // With 1000 in block 0, 5000 in blocks 2 and 7, and 9000 in block 9, position 6000 makes after
    // point to 9000. The entry before it gives 5000, and lower_bound goes back to the first 5000,
    // block 2.
    const qint64 latest = std::prev(after)->milliseconds;
    const auto firstOfThem = std::lower_bound(
        moments_.begin(), after, latest,
        [](const Moment& moment, qint64 value) { return moment.milliseconds < value; });
    const int block = firstOfThem->block;
    // Leaves the caret free between two timecodes: the user can move it, and it is taken along
    // again only when another paragraph is reached.
    if (block == followedBlock_) {
        return;
    }
    followedBlock_ = block;
    QTextCursor paragraph(editor_.document()->findBlockByNumber(block));
    emit followMarkChanged(paragraph);
    // The caret goes along unless the user is selecting text.
    if (!editor_.textCursor().hasSelection()) {
        editor_.setTextCursor(paragraph);
        editor_.ensureCursorVisible();
    }
}

bool PlayerCommands::eventFilter(QObject* watched, QEvent* event) {
    // The viewport as it was watched: the editor may be half destroyed when
    // its last events come by.
    if (watched == viewport_ && event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // The modifiers must be Ctrl alone, so Ctrl+Shift+click goes on to the editor, as does a
        // Ctrl+click that is not on a timecode. The event's position is in viewport coordinates,
        // which cursorForPosition expects.
        if (mouse->button() == Qt::LeftButton && mouse->modifiers() == Qt::ControlModifier &&
            hasRecording()) {
            const auto moment =
                momentAt(editor_.cursorForPosition(mouse->position().toPoint()), true);
            if (moment) {
                player_->playFrom(*moment);
                return true;
            }
        }
    }
    // Applies to the viewport and the window alike. Several files, or one of another type, are
    // passed on to the other handlers.
    if (event->type() == QEvent::Drop) {
        auto* drop = static_cast<QDropEvent*>(event);
        const QList<QUrl> urls = drop->mimeData()->urls();
        if (urls.size() == 1 && urls.first().isLocalFile() &&
            isRecordingFile(urls.first().toLocalFile())) {
            drop->acceptProposedAction();
            const QString path = urls.first().toLocalFile();
            // Queued so that the drop is finished before the recording opens, since a failure
            // shows a modal box. With this as the context, the call is dropped if the object is
            // destroyed first.
            QMetaObject::invokeMethod(
                this, [this, path] { openRecording(path); }, Qt::QueuedConnection);
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void PlayerCommands::loadSettings(const QString& iniPath) {
    settings_ = readPlayerSettings(iniPath);
    // Kept as read, so that saveSettings can tell whether anything has changed.
    read_ = settings_;
    follow_->setChecked(settings_.follow);
}

void PlayerCommands::saveSettings(const QString& iniPath) {
    if (player_ != nullptr) {
        settings_.geometry = player_->geometry();
        settings_.volume = player_->volume();
        // Adding 0.5 rounds to the nearest percent: a product of 114.9999 is stored as 115, where
        // the bare cast would give 114.
        settings_.speedPercent = static_cast<int>(player_->speed() * 100 + 0.5);
    }
    settings_.follow = follow_->isChecked();
    // If no player was made and nothing differs from what was read, the file is not written.
    if (player_ != nullptr || settings_ != read_) {
        writePlayerSettings(iniPath, settings_);
    }
}

}  // namespace tavrik::app
