// The window's file commands: open a text or document, save the text, check
// again in place, and the unsaved-changes question.
//
//   "Открыть файл…"          Ctrl+O  a file dialog; the text replaces the
//                                    editor's as a paste over the whole text
//                                    would (results mode first resets).
//                                    A program argument and a file dropped on
//                                    the window open the same way.
//   "Сохранить текст"        Ctrl+S  to the open file, in its format; without
//                                    one, as "Сохранить текст как…".
//   "Сохранить текст как…"   Ctrl+Shift+S  a file dialog for place and type.
//   "Сохранить с исправлениями…"  Ctrl+Shift+E  an opened .docx or .odt with each
//                                    edit since it was opened as a tracked
//                                    change (author: the user's name), to a
//                                    file chosen in a dialog.
//   "Проверить снова"        F5      results mode: checks the editor's text
//                                    again with the options of the last check.
//
// Ctrl+S saves an opened .docx or .odt back into its own package: the edits
// go in where their text stands and every other part stays as it was
// (documents/DocxPatcher.h, OdtPatcher.h). Where an edit cannot go in
// without losing what the editor does not show, and for an opened .html
// (written anew from the editor's text), Ctrl+S first asks: "Сохранить как…",
// "Перезаписать" or "Отмена". A file changed on disk since it was opened or
// saved is overwritten only when the user says so.
//
// While the text belongs to a file (opened from it or saved to it), the
// window's title is "Tavrik — NAME" with a mark while the text has changed
// since, and "Заново", Open and closing the window first ask whether to save
// the changes. A pasted text has no file (title "Tavrik"): the question comes
// once the user has changed it after the paste ("Да" saves it as a file).
// A paste over the whole text, or deleting all of it, keeps the file.
// The file goes with the text's document: Undo of an Open brings back the
// text from before with its own file name (or none) and save target, and
// Redo the opened file's, as a word processor's windows do.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "DocumentReading.h"
#include "DocumentWriter.h"

class QAction;
class QTextDocument;
class QWidget;

namespace tavrik::app {

class SourceEditor;
class TForm1;

class DocumentCommands : public QObject {
    Q_OBJECT
  public:
    static inline const QString kTitle = QStringLiteral("Tavrik");

    explicit DocumentCommands(TForm1& form, SourceEditor& editor);

    QAction* openAction() const { return open_; }
    QAction* openInEncodingAction() const { return openInEncoding_; }
    QAction* saveAction() const { return save_; }
    QAction* saveAsAction() const { return saveAs_; }
    QAction* checkAgainAction() const { return checkAgain_; }
    QAction* saveCorrectionsAction() const { return saveCorrections_; }

    // The file the text belongs to (empty: none) and its format.
    const QString& filePath() const { return path_; }
    documents::SaveFormat fileFormat() const { return format_; }
    bool hasUnsavedChanges() const;

    void setReader(DocumentReader reader);

    // Opens `path` into the editor; false (the error shown, the text as it
    // was) when it cannot be read. Does not ask about unsaved changes.
    bool openFile(const QString& path);
    // The commands. Open and the saves return false when cancelled or failed.
    bool open();
    // "Открыть в кодировке…": the open file again (or a file chosen then) in
    // an encoding the user chooses.
    bool openInEncoding();
    bool save();
    bool saveAs();
    bool saveWithCorrections();

    // Before the text is thrown away: true when the caller may go on (no
    // changes to lose, saved, or the user said "Нет").
    bool maySaveChanges();
    // The text no longer belongs to a file (the reset).
    void forgetFile();

    // Takes files dropped on `target` (a widget or an editor's viewport).
    void acceptDropsOn(QWidget* target);

  signals:
    // The text now belongs to another file (empty: to none).
    void fileChanged(const QString& path);
    // The text was written to `path`, before it becomes the text's file.
    void saved(const QString& path);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void track(QTextDocument* document);
    void textReplaced(QTextDocument* old, QTextDocument* shown);
    void updateTitle();
    void setFile(const QString& path, documents::SaveFormat format);
    bool saveTo(const QString& path, documents::SaveFormat format);
    // What the opened file holds beyond the editor's text, kept on the
    // document for Ctrl+S; `package` a .docx's or .odt's bytes as read or saved.
    void rememberSource(const QString& path, documents::SaveFormat format);
    void rememberPackage(const QByteArray& package, const QString& path);
    void forgetSource();
    bool mayOverwrite(const QString& path);
    bool replaceText(std::unique_ptr<QTextDocument> document);

    TForm1& form_;
    SourceEditor& editor_;
    DocumentReader reader_;
    QAction* open_ = nullptr;
    QAction* openInEncoding_ = nullptr;
    // The encoding the next open reads a text file in.
    files::Encoding encoding_ = files::Encoding::Auto;
    QAction* save_ = nullptr;
    QAction* saveAs_ = nullptr;
    QAction* checkAgain_ = nullptr;
    QAction* saveCorrections_ = nullptr;
    QTextDocument* tracked_ = nullptr;
    QString path_;
    documents::SaveFormat format_ = documents::SaveFormat::TextUtf8;
};

}  // namespace tavrik::app
