/*
 * Draws red wave underlines under the misspelt words in the visible part of the editor, and offers
 * corrections in its context menu and jumps between the errors. Scrolls, resizes, a pause after
 * typing and a change of speller lead to refresh(), which takes the verdicts the speller can give
 * at once and leaves the unknown words to a worker thread; when that thread ends, refresh() runs
 * again. Without a speller, which a second thread loads at the start, the underlines stay empty.
 * Jumps and the menu do not wait for the worker: they ask the speller directly. Underlines,
 * pending words and thread pointers are touched on the object's own thread only, while the speller
 * is shared with the worker.
 */
#include "SpellingUnderliner.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QThread>
#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

#include "EditorHighlights.h"
#include "IniFile.h"
#include "RussianMessages.h"
#include "SafeFile.h"
#include "SourceEditor.h"
#include "Speller.h"
#include "Words.h"

namespace tavrik::app {

namespace {

// A paragraph longer than this is read only around the part in view.
constexpr int kLongParagraph = 20000;
// How far around the view a long paragraph is read.
constexpr int kAroundView = 2000;

// A word of a paragraph: where it is (in UTF-16 units of the paragraph) and
// its UTF-8 text.
struct ParagraphWord {
    int start = 0;
    int length = 0;
    // A view into the buffer of the running forEachWord() call, so it is valid only during the
    // visit. A visitor that keeps the word must copy it into a string.
    std::string_view utf8;
};

// Calls `visit(ParagraphWord)` for the checked words of text[from, to).
template <typename Visit>
void forEachWord(const QString& text, int from, int to, Visit&& visit) {
    const QByteArray utf8 = QStringView(text).mid(from, to - from).toUtf8();
    const std::string_view bytes(utf8.constData(), static_cast<std::size_t>(utf8.size()));
    // Byte offsets back to UTF-16 ones, counted on from the last word.
    std::size_t byte = 0;
    // Counting starts at the slice's own start, so the positions handed to visit() are relative to
    // the paragraph and not to the slice.
    int unit = from;
    auto advanceTo = [&](std::size_t target) {
        while (byte < target) {
            const auto lead = static_cast<unsigned char>(bytes[byte]);
            // The lead byte gives the length of the character. One of four bytes takes two UTF-16
            // units (a surrogate pair), a shorter one takes one unit. In "да мир" the second word
            // has byte offset 5 (2 + 2 + 1), which gives unit 3; its 6 bytes give a length of 3.
            const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
            unit += length == 4 ? 2 : 1;
            byte += length;
        }
    };
    // The spans must come in ascending order and must not overlap, because advanceTo() only moves
    // forward. In return the slice is walked once, however many words it holds.
    spelling::forEachCheckedWord(bytes, [&](const spelling::WordSpan& span) {
        advanceTo(span.offset);
        const int start = unit;
        advanceTo(span.offset + span.length);
        visit(ParagraphWord{start, unit - start, bytes.substr(span.offset, span.length)});
    });
}

// The part of a paragraph to read, given the part of the text in view,
// widened to whole words.
std::pair<int, int> readRange(const QString& text, int viewFrom, int viewTo) {
    // A short paragraph is read whole, so the view's limits do not matter here.
    if (text.size() <= kLongParagraph) {
        return {0, static_cast<int>(text.size())};
    }
    // The limits are relative to the paragraph and may lie outside it: the view may begin before
    // the paragraph or end after it, hence the clamping. With 50000 units and a view from 30000 to
    // 31000, the range is 28000 to 33000 before it is widened.
    int from = std::max(0, viewFrom - kAroundView);
    int to = std::min(static_cast<int>(text.size()), viewTo + kAroundView);
    // A word cut in two at the edge would be judged by its remaining piece and could be underlined
    // wrongly. Text without any space widens the range up to the paragraph's end.
    while (from > 0 && !text.at(from - 1).isSpace()) {
        --from;
    }
    while (to < text.size() && !text.at(to).isSpace()) {
        ++to;
    }
    return {from, to};
}

const QString kSection = QStringLiteral("Spelling");
const QString kCheckKey = QStringLiteral("Check");

// Sets the underline properties only; font and text colour stay unset in this format.
QTextCharFormat underlineFormat() {
    QTextCharFormat format;
    format.setUnderlineStyle(QTextCharFormat::WaveUnderline);
    format.setUnderlineColor(Qt::red);
    return format;
}

}  // namespace

SpellingUnderliner::SpellingUnderliner(SourceEditor& editor, const QString& settingsPath,
                                       QObject* parent)
    : QObject(parent), editor_(editor) {
    if (!settingsPath.isEmpty()) {
        // The personal word list lies beside the settings file. With no settings path wordsPath_
        // stays empty, and added words last for the session only.
        wordsPath_ = QFileInfo(settingsPath).dir().filePath(QStringLiteral("words.dic"));
        enabled_ = IniFile(settingsPath).readBool(kSection, kCheckKey, enabled_);
        // Remembered so that writeSettings() can tell whether the user has changed the setting.
        enabledAsRead_ = enabled_;
    }
    toggle_ = new QAction(QStringLiteral("Орфография"), this);
    toggle_->setObjectName(QStringLiteral("SpellingToggle"));
    toggle_->setCheckable(true);
    // Set before toggled is connected, so that the initial state does not call setEnabled() while
    // the object is still half built.
    toggle_->setChecked(enabled_);
    toggle_->setStatusTip(QStringLiteral("Подчёркивать слова с ошибками"));
    connect(toggle_, &QAction::toggled, this, &SpellingUnderliner::setEnabled);

    next_ = new QAction(QStringLiteral("Следующая ошибка"), this);
    next_->setObjectName(QStringLiteral("SpellingNext"));
    next_->setShortcut(QKeySequence(Qt::Key_F7));
    next_->setStatusTip(QStringLiteral("Следующее слово с ошибкой"));
    connect(next_, &QAction::triggered, this, [this] { goToMisspelt(true); });
    previous_ = new QAction(QStringLiteral("Предыдущая ошибка"), this);
    previous_->setObjectName(QStringLiteral("SpellingPrevious"));
    previous_->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F7));
    previous_->setStatusTip(QStringLiteral("Предыдущее слово с ошибкой"));
    connect(previous_, &QAction::triggered, this, [this] { goToMisspelt(false); });
    // The actions are added to the editor itself, so that F7 and Shift+F7 work in its window
    // without a context menu having been opened.
    for (QAction* action : {next_, previous_}) {
        action->setShortcutContext(Qt::WindowShortcut);
        editor_.addAction(action);
    }

    // Being single-shot and restarted by each edit, the timer fires once, after typing has paused
    // for the whole interval.
    pause_.setSingleShot(true);
    pause_.setInterval(kTypingPauseMs);
    connect(&pause_, &QTimer::timeout, this, &SpellingUnderliner::refresh);

    // A scroll underlines the lines it brings in before they are painted.
    connect(editor_.verticalScrollBar(), &QScrollBar::valueChanged, this,
            &SpellingUnderliner::refresh);
    connect(editor_.horizontalScrollBar(), &QScrollBar::valueChanged, this,
            &SpellingUnderliner::refresh);
    // This covers only the document shown now. A whole-text replacement brings in another object,
    // which the handler below connects in its turn.
    connect(editor_.document(), &QTextDocument::contentsChange, this,
            &SpellingUnderliner::scheduleAfterEdit);
    connect(&editor_, &SourceEditor::documentReplaced, this, [this](QTextDocument* document) {
        // Undo and Redo of a replacement can show a document that was connected before. Without
        // the unique connection its edits would call the slot once more for each return.
        connect(document, &QTextDocument::contentsChange, this,
                &SpellingUnderliner::scheduleAfterEdit, Qt::UniqueConnection);
        if (speller_ != nullptr) {
            speller_->clearSkipped();  // skipped for the text that was there
        }
        // The underlines hold cursors into the former document, so they go at once; the new text
        // is read after the usual pause.
        clearUnderlines();
        scheduleAfterEdit();
    });
    connect(&editor_, &SourceEditor::contextMenuBuilt, this, &SpellingUnderliner::addMenuEntries);
    viewport_ = editor_.viewport();
    viewport_->installEventFilter(this);

    // There is no speller yet, so this only brings the actions into line with the setting. The
    // first underlines come from setSpeller(), once the loading thread has ended.
    setEnabled(enabled_);
    loadSystemSpeller();
}

// The finished handlers use this object, so they are cut off before the wait. That also cuts off
// their deleteLater(), which is why the threads are deleted here. The wait lasts until the worker
// has gone through all its words, as nothing interrupts it.
SpellingUnderliner::~SpellingUnderliner() {
    for (QThread* thread : {asking_.data(), loading_.data()}) {
        if (thread != nullptr) {
            disconnect(thread, nullptr, this, nullptr);
            thread->wait();
            delete thread;
        }
    }
}

bool SpellingUnderliner::eventFilter(QObject* watched, QEvent* event) {
    // The viewport as it was when the filter went in: while the editor is
    // being destroyed its viewport still sends events, and the editor can
    // no longer be asked for it.
    if (event->type() == QEvent::Resize && watched == viewport_) {
        // The editor lays its lines out for the new size first.
        QTimer::singleShot(0, this, &SpellingUnderliner::refresh);
    }
    return QObject::eventFilter(watched, event);
}

QString SpellingUnderliner::misspeltHint(std::size_t count) {
    return QStringLiteral("Слов с ошибками: %1").arg(count);
}

void SpellingUnderliner::writeSettings(const QString& path) {
    // Writes only a state that differs from the one last read or written: switching off and on
    // again leaves the file alone. With the new state remembered below, a second call does not
    // write it again.
    if (enabled_ == enabledAsRead_ || path.isEmpty()) {
        return;
    }
    IniFile ini(path);
    ini.writeBool(kSection, kCheckKey, enabled_);
    ini.save();
    enabledAsRead_ = enabled_;
}

void SpellingUnderliner::loadSystemSpeller() {
    // The box is shared by the worker, which fills it, and the finished handler, which empties it.
    // The handler runs after the worker's function has returned, so the box needs no lock.
    auto opened = std::make_shared<std::unique_ptr<spelling::Speller>>();
    QThread* thread = QThread::create([opened] { *opened = spelling::makeSystemSpeller(); });
    thread->setObjectName(QStringLiteral("Dictionaries"));
    loading_ = thread;
    connect(thread, &QThread::finished, this, [this, thread, opened] {
        thread->deleteLater();
        // A speller set while the dictionaries were loading takes precedence over the system one.
        // If none could be made, the speller stays null and nothing is underlined.
        if (speller_ == nullptr && *opened != nullptr) {
            setSpeller(std::shared_ptr<spelling::Speller>(std::move(*opened)));
        }
    });
    thread->start(QThread::LowPriority);
}

void SpellingUnderliner::setSpeller(std::shared_ptr<spelling::Speller> speller) {
    speller_ = std::move(speller);
    // The personal words must be in before refresh() asks for verdicts, or they would be taken for
    // errors at first.
    readPersonalList();
    refresh();
    emit ready();
}

void SpellingUnderliner::readPersonalList() {
    QFile file(wordsPath_);
    // A list that cannot be opened, for instance because no word has been added yet, simply adds
    // nothing.
    if (speller_ == nullptr || wordsPath_.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        return;
    }
    const QByteArray contents = file.readAll();
    for (const std::string& word : spelling::parseWordList(
             std::string_view(contents.constData(), static_cast<std::size_t>(contents.size())))) {
        speller_->addPersonal(word);
    }
}

void SpellingUnderliner::setEnabled(bool on) {
    enabled_ = on;
    {
        // setChecked() would emit toggled, which is connected to this very method. The blocker
        // keeps a direct call from entering it a second time.
        const QSignalBlocker blocker(toggle_);
        toggle_->setChecked(on);
    }
    next_->setEnabled(on);
    previous_->setEnabled(on);
    if (on) {
        refresh();
    } else {
        // A pause still running from the last edit has nothing left to do once the check is off.
        pause_.stop();
        clearUnderlines();
    }
}

void SpellingUnderliner::scheduleAfterEdit() {
    if (enabled_) {
        pause_.start();
    }
}

void SpellingUnderliner::clearUnderlines() {
    // With nothing underlined the highlights are left alone and underlined() is not emitted.
    if (!underlines_.isEmpty()) {
        applyUnderlines({});
    }
}

void SpellingUnderliner::applyUnderlines(QList<QTextEdit::ExtraSelection> underlines) {
    // The list is kept as a member so that clearUnderlines() can tell whether anything is shown.
    underlines_ = std::move(underlines);
    ui::EditorHighlights::of(editor_).set(ui::EditorHighlights::Layer::Spelling, underlines_);
    emit underlined();
}

void SpellingUnderliner::refresh() {
    if (!enabled_ || speller_ == nullptr) {
        clearUnderlines();
        return;
    }
    QTextDocument* document = editor_.document();
    const QWidget* view = editor_.viewport();
    const QTextCursor top = editor_.cursorForPosition(QPoint(0, 0));
    // The bottom right corner gives the last position in view. The maximum below keeps the range
    // from turning negative if that position comes before the top one.
    const QTextCursor bottom =
        editor_.cursorForPosition(QPoint(view->width() - 1, view->height() - 1));
    const int viewFrom = top.position();
    const int viewTo = std::max(viewFrom, bottom.position());
    const QTextCharFormat format = underlineFormat();
    QList<QTextEdit::ExtraSelection> found;
    // Starts at the paragraph holding the first visible character, which may begin far above the
    // view, and goes on while a paragraph starts no later than the view's end.
    for (QTextBlock block = top.block(); block.isValid() && block.position() <= viewTo;
         block = block.next()) {
        const QString text = block.text();
        const int at = block.position();
        // Document positions become paragraph ones. With the view starting at 1000 and a paragraph
        // at 1500 the lower limit is -500, which readRange() clamps or does not need.
        const auto [from, to] = readRange(text, viewFrom - at, viewTo - at);
        forEachWord(text, from, to, [&](const ParagraphWord& word) {
            switch (speller_->known(word.utf8)) {
                case spelling::Speller::Verdict::Right:
                    return;
                case spelling::Speller::Verdict::Unknown:
                    // Not underlined for now: the word is copied out of the visit's buffer and
                    // handed to the worker by askPending().
                    pending_.emplace(word.utf8);
                    return;
                case spelling::Speller::Verdict::Wrong:
                    break;
            }
            QTextEdit::ExtraSelection underline;
            underline.cursor = QTextCursor(document);
            underline.cursor.setPosition(at + word.start);
            underline.cursor.setPosition(at + word.start + word.length, QTextCursor::KeepAnchor);
            underline.format = format;
            found.append(underline);
        });
    }
    // The new list replaces the old one in one step, also when it is empty, so underlines of
    // corrected words disappear.
    applyUnderlines(std::move(found));
    askPending();
}

void SpellingUnderliner::askPending() {
    // One worker runs at a time. Words found meanwhile stay in pending_ and go out with the
    // refresh() that follows its end.
    if (pending_.empty() || asking_ != nullptr || speller_ == nullptr) {
        return;
    }
    std::vector<std::string> words(pending_.begin(), pending_.end());
    pending_.clear();
    // The thread holds its own share of the speller, which therefore lives on even if setSpeller()
    // replaces it during the run.
    QThread* thread = QThread::create([speller = speller_, words = std::move(words)] {
        for (const std::string& word : words) {
            // The answer is dropped here; the refresh() after the thread's end asks known() about
            // the visible words again.
            speller->isRight(word);
        }
    });
    thread->setObjectName(QStringLiteral("Spelling"));
    asking_ = thread;
    connect(thread, &QThread::finished, this, [this, thread] {
        thread->deleteLater();
        // Must be cleared before refresh(), whose askPending() would otherwise take the worker as
        // still running and leave the new words waiting.
        asking_ = nullptr;
        refresh();
    });
    thread->start(QThread::LowPriority);
}

// Searches the whole text, not just the part in view, and waits for each verdict it asks for.
// Returns false when the check is off, no speller is there or no misspelt word is found.
bool SpellingUnderliner::goToMisspelt(bool forward) {
    if (!enabled_ || speller_ == nullptr) {
        return false;
    }
    QTextDocument* document = editor_.document();
    const QTextCursor caret = editor_.textCursor();
    // Forward from the selection's end, backward from its start, so that
    // the word F7 selected is passed the next time.
    const int origin = forward ? caret.selectionEnd() : caret.selectionStart();
    const QTextBlock first = document->findBlock(origin);
    constexpr int kLowest = std::numeric_limits<int>::min();
    constexpr int kHighest = std::numeric_limits<int>::max();
    // The first (forward) or last (backward) misspelt word of the paragraph
    // that starts in [low, high).
    auto search = [&](const QTextBlock& block, int low, int high) {
        const QString text = block.text();
        const int at = block.position();
        QTextCursor hit;
        forEachWord(text, 0, static_cast<int>(text.size()), [&](const ParagraphWord& word) {
            const int start = at + word.start;
            // Forward, the first hit blocks all later ones; backward, a later hit overwrites the
            // earlier, so the last one remains. The verdict is asked last, so that words out of
            // range cost no lookup.
            if (start < low || start >= high || (forward && !hit.isNull()) ||
                speller_->isRight(word.utf8)) {
                return;
            }
            hit = QTextCursor(document);
            hit.setPosition(start);
            hit.setPosition(start + word.length, QTextCursor::KeepAnchor);
        });
        return hit;
    };
    auto show = [this](const QTextCursor& hit) {
        // The found word becomes the selection, which is where the next call takes its origin
        // from.
        editor_.setTextCursor(hit);
        editor_.ensureCursorVisible();
        return true;
    };
    auto step = [forward](const QTextBlock& block) {
        return forward ? block.next() : block.previous();
    };
    // From the caret to the end, then round from the other end to the caret.
    for (QTextBlock block = first; block.isValid(); block = step(block)) {
        const bool own = block == first;
        const QTextCursor hit =
            search(block, own && forward ? origin : kLowest, own && !forward ? origin : kHighest);
        if (!hit.isNull()) {
            return show(hit);
        }
    }
    // Sounds before the search goes round, thus also when the second pass finds nothing.
    QApplication::beep();
    for (QTextBlock block = forward ? document->firstBlock() : document->lastBlock();
         block.isValid(); block = step(block)) {
        const bool own = block == first;
        // The bounds are the reverse of the first pass, so the starting paragraph now gives its
        // other part and the search ends there. If the selected word is the only misspelt one,
        // this pass finds it again.
        const QTextCursor hit =
            search(block, own && !forward ? origin : kLowest, own && forward ? origin : kHighest);
        if (!hit.isNull()) {
            return show(hit);
        }
        if (own) {
            break;
        }
    }
    return false;
}

bool SpellingUnderliner::addToDictionary(const QString& word, QString& error) {
    if (speller_ == nullptr) {
        return false;
    }
    // The speller learns the word before the file is touched, so it counts as right for this
    // session even if writing fails.
    speller_->addPersonal(word.toStdString());
    refresh();
    if (wordsPath_.isEmpty()) {
        return true;  // no settings folder: taken for this session only
    }
    // The file as it is now, with words added by hand since the start kept.
    std::vector<std::string> words;
    if (QFile file(wordsPath_); file.open(QIODevice::ReadOnly)) {
        const QByteArray contents = file.readAll();
        words = spelling::parseWordList(
            std::string_view(contents.constData(), static_cast<std::size_t>(contents.size())));
    }
    // The file's words keep their order and the speller's missing ones follow: a file with a, b
    // and a speller with b, c give a, b, c.
    for (const std::string& added : speller_->personalWords()) {
        if (std::find(words.begin(), words.end(), added) == words.end()) {
            words.push_back(added);
        }
    }
    const std::string contents = spelling::formatWordList(words);
    return files::writeFileSafely(
        wordsPath_, QByteArrayView(contents.data(), static_cast<qsizetype>(contents.size())),
        error);
}

void SpellingUnderliner::skipAll(const QString& word) {
    if (speller_ != nullptr) {
        // Holds until the editor shows another document, when the constructor's handler clears the
        // skipped words.
        speller_->skip(word.toStdString());
        refresh();
    }
}

void SpellingUnderliner::addMenuEntries(QMenu* menu, const QTextCursor& at) {
    QList<QAction*> entries;
    if (enabled_ && speller_ != nullptr && !at.isNull()) {
        const QTextBlock block = at.block();
        const QString text = block.text();
        const int column = at.positionInBlock();
        // The click stands for a view of no width: in a long paragraph, column 30000 reads 28000
        // to 32000, widened to whole words.
        const auto [from, to] = readRange(text, column, column);
        ParagraphWord clicked;
        std::string utf8;
        forEachWord(text, from, to, [&](const ParagraphWord& word) {
            // Both ends count, so a click just behind the last letter still finds the word. If two
            // words meet at the column, the first is taken.
            if (word.start <= column && column <= word.start + word.length && utf8.empty()) {
                clicked = word;
                // This copy outlives the visit. The view inside `clicked` does not, so only its
                // start and length may be used afterwards.
                utf8 = word.utf8;
            }
        });
        if (!utf8.empty() && !speller_->isRight(utf8)) {
            const int start = block.position() + clicked.start;
            const int end = start + clicked.length;
            QTextDocument* document = editor_.document();
            const QString word = QString::fromStdString(utf8);
            const std::vector<std::string> suggestions = speller_->suggestions(utf8);
            for (const std::string& suggestion : suggestions) {
                // The menu owns the entries made for this click, so they go when it does.
                auto* replace = new QAction(QString::fromStdString(suggestion), menu);
                connect(replace, &QAction::triggered, this,
                        [this, document, start, end, word, text = replace->text()] {
                            // The pointer is compared before it is used, as the document may have
                            // been replaced while the menu was open. The start and end mean
                            // nothing in another document.
                            if (editor_.document() != document || editor_.isReadOnly()) {
                                return;
                            }
                            QTextCursor cursor(document);
                            cursor.setPosition(start);
                            cursor.setPosition(end, QTextCursor::KeepAnchor);
                            if (cursor.selectedText() != word) {
                                return;  // the text has changed under the menu
                            }
                            // The word's own format, that of its first letter.
                            QTextCursor first(document);
                            // A cursor's character format is that of the character before it. For
                            // a word at 10 to 14, position 11 gives the format of the letter at
                            // 10.
                            first.setPosition(start + 1);
                            // Removing the old word and inserting the new one make a single undo
                            // step.
                            cursor.beginEditBlock();
                            cursor.insertText(text, first.charFormat());
                            cursor.endEditBlock();
                        });
                entries.append(replace);
            }
            if (suggestions.empty()) {
                auto* none = new QAction(QStringLiteral("Нет вариантов"), menu);
                none->setEnabled(false);
                entries.append(none);
            }
            auto* skip = new QAction(QStringLiteral("Пропустить все"), menu);
            skip->setObjectName(QStringLiteral("SpellingSkipAll"));
            connect(skip, &QAction::triggered, this, [this, word] { skipAll(word); });
            auto* add = new QAction(QStringLiteral("Добавить в словарь"), menu);
            add->setObjectName(QStringLiteral("SpellingAddWord"));
            connect(add, &QAction::triggered, this, [this, word] {
                QString error;
                // A failure without an error text means there was no speller, and it is passed
                // over silently.
                if (!addToDictionary(word, error) && !error.isEmpty()) {
                    emit dictionaryNotWritten(
                        QStringLiteral("Не удалось записать словарь «%1»: %2")
                            .arg(QDir::toNativeSeparators(wordsPath_), inRussian(error)));
                }
            });
            entries << skip << add;
        }
    }
    // Entries and separator are both inserted before the menu's former first action, so they stand
    // on top in that order. In an empty menu the null pointer makes them append.
    QAction* before = menu->actions().isEmpty() ? nullptr : menu->actions().first();
    if (!entries.isEmpty()) {
        menu->insertActions(before, entries);
        menu->insertSeparator(before);
    }
    menu->addSeparator();
    // Added even with the check off, so that it can be switched on from here. These actions belong
    // to this object and not to the menu, so they serve the next menu too.
    menu->addActions({toggle_, next_, previous_});
}

}  // namespace tavrik::app
