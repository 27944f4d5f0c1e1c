// The window's commands on the recording, and the player they drive:
//   "Открыть запись…"            Ctrl+Shift+O  an audio or video file into the
//                                              player (also `tavrik FILE
//                                              RECORDING`, or a recording
//                                              dropped on the window);
//   "Воспроизвести / пауза"      F4
//   "Назад" / "Вперёд"           F3 / F2       by the step (5 s);
//   "Воспроизвести с тайм-кода"  Ctrl+Enter    in the editor: the timecode at
//                                              the caret (or the last one
//                                              before it); in the results
//                                              table: the row's interval from
//                                              its first timecode. Ctrl+click
//                                              on a timecode does the same;
//   "Вставить позицию записи"    Ctrl+T        the position as a timecode at
//                                              the caret, one undo step;
//   "Следовать за записью"       (checkable)   while playing, the paragraph of
//                                              the latest timecode at or before
//                                              the position is kept in view
//                                              and marked.
// The keys work from the main window and from the player's. The player is
// its own window, made on first use.
#pragma once

#include <QColor>
#include <QList>
#include <QObject>
#include <QString>
#include <QTextCursor>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "PlayerSettings.h"
#include "tavrik/engine.h"
#include "tavrik/recording.h"

class QAction;
class QTextDocument;
class QWidget;

namespace tavrik::ui {
class ResultsTable;
}

namespace tavrik::app {

class PlayerWindow;
class SourceEditor;

class PlayerCommands : public QObject {
    Q_OBJECT
  public:
    // `options` gives the check options as the window shows them now.
    PlayerCommands(QWidget& window, SourceEditor& editor, std::function<CheckOptions()> options);
    ~PlayerCommands() override;

    // The quiet background of the paragraph the recording plays, apart from
    // the red of the findings.
    static inline const QColor kFollowBackground{0xFF, 0xF3, 0xC4};

    // Whether a file's name says it is a recording the player opens.
    static bool isRecordingFile(const QString& path);

    QAction* openAction() const { return open_; }
    QAction* playPauseAction() const { return playPause_; }
    QAction* backAction() const { return back_; }
    QAction* forwardAction() const { return forward_; }
    QAction* playHereAction() const { return playHere_; }
    QAction* insertPositionAction() const { return insertPosition_; }
    QAction* followAction() const { return follow_; }
    // The items of the editor's context menu, and of the table's.
    QList<QAction*> editorActions() const;
    QList<QAction*> tableActions() const;

    // The table whose current row Ctrl+Enter plays (each reset builds one).
    void setTable(ui::ResultsTable* table);
    // The text now belongs to `textFile` (empty: to none): its last
    // recording is opened again when it still exists.
    void setTextFile(const QString& textFile);

    // "Открыть запись…": the file dialog, then openRecording().
    void open();
    // Opens and shows the player; false (the error shown) when the file
    // cannot be opened. The text is never touched.
    bool openRecording(const QString& path);
    PlayerWindow* player() const { return player_; }
    bool hasRecording() const;
    // The recording's length in milliseconds once known, else nothing.
    std::optional<qint64> recordingLength() const;

    // The timecodes of a completed check past the end of the open
    // recording; none while no recording's length is known.
    std::vector<PastEnd> pastEndOf(const CheckResult& result) const;
    // The status bar's word on them after a check: "Тайм-кодов после конца
    // записи: N", or empty.
    QString checkHint(const CheckResult& result) const;

    void playAtCaret();
    void playTableRow();
    void insertPosition();

    void loadSettings(const QString& iniPath);
    // Writes the player's sections when the player was used or its settings
    // changed; a file of a run without it stays as it was. Throws
    // IniWriteError.
    void saveSettings(const QString& iniPath);

  signals:
    // Where the follow mark goes: the paragraph's cursor, or a null cursor
    // for none.
    void followMarkChanged(const QTextCursor& paragraph);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    PlayerWindow& ensurePlayer();
    void showError(const QString& message);
    // The moment of the timecode at a cursor; `onTimecode` asks for the
    // cursor to stand on the timecode itself.
    std::optional<qint64> momentAt(const QTextCursor& cursor, bool onTimecode) const;
    void follow(qint64 position);

    QWidget& window_;
    SourceEditor& editor_;
    std::function<CheckOptions()> options_;
    PlayerWindow* player_ = nullptr;
    QObject* viewport_ = nullptr;  // the editor's, whose clicks are watched
    ui::ResultsTable* table_ = nullptr;
    PlayerSettings settings_;
    PlayerSettings read_;  // as loaded: unchanged and unused, nothing is written
    QString textFile_;
    QAction* open_ = nullptr;
    QAction* playPause_ = nullptr;
    QAction* back_ = nullptr;
    QAction* forward_ = nullptr;
    QAction* playHere_ = nullptr;
    QAction* insertPosition_ = nullptr;
    QAction* follow_ = nullptr;
    // Follow: each timecode's moment and paragraph, by moment; rebuilt after
    // the text changes.
    struct Moment {
        qint64 milliseconds;
        int block;
    };
    std::vector<Moment> moments_;
    bool momentsStale_ = true;
    int followedBlock_ = -1;
};

}  // namespace tavrik::app
