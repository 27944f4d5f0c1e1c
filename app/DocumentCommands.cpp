#include "DocumentCommands.h"

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QInputDialog>
#include <QMimeData>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>
#include <exception>
#include <utility>

#ifndef Q_OS_WIN
#include <pwd.h>
#include <unistd.h>
#endif

#include "CommandPanel.h"
#include "DocumentFont.h"
#include "DocxPatcher.h"
#include "FileDialogs.h"
#include "FileReader.h"
#include "FileTypes.h"
#include "MessageBoxes.h"
#include "OdtPatcher.h"
#include "RussianMessages.h"
#include "SourceEditor.h"
#include "SubtitleReader.h"
#include "TForm1.h"

namespace tavrik::app {

namespace {

using documents::SaveFormat;

QAction* makeAction(QObject* parent, const QString& text, const QString& name,
                    const QKeySequence& key) {
    auto* action = new QAction(text, parent);
    action->setObjectName(name);
    action->setShortcut(key);
    action->setShortcutContext(Qt::WindowShortcut);
    action->setShortcutVisibleInContextMenu(true);
    return action;
}

// The file a text belongs to is kept on its document: Undo of an Open (a
// whole-text replacement) shows the document from before, and with it the
// file that text had, or none; Redo shows the opened file's text and name
// again.
constexpr char kPathProperty[] = "tavrikFilePath";
constexpr char kFormatProperty[] = "tavrikFileFormat";
// What Ctrl+S needs to keep the file whole: the file holds more than the
// editor shows; an opened .docx or .odt package and the text it was opened (or
// last saved) with; the file's size and time then.
constexpr char kRichProperty[] = "tavrikFileRich";
constexpr char kPackageProperty[] = "tavrikFilePackage";
constexpr char kSourceTextProperty[] = "tavrikFileText";
constexpr char kStampProperty[] = "tavrikFileStamp";

QString fileStamp(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists()) {
        return {};
    }
    return QString::number(info.size()) + u'|' +
           QString::number(info.lastModified().toMSecsSinceEpoch());
}

// Who the tracked changes are by: the user's full name, else the login
// name, else the program.
QString correctionsAuthor() {
    QString name;
#ifdef Q_OS_WIN
    name = qEnvironmentVariable("USERNAME");
#else
    if (const passwd* user = getpwuid(getuid())) {
        name = QString::fromLocal8Bit(user->pw_gecos).section(u',', 0, 0).trimmed();
        if (name.isEmpty()) {
            name = QString::fromLocal8Bit(user->pw_name);
        }
    }
#endif
    return name.isEmpty() ? DocumentCommands::kTitle : name;
}

// An opened document's package with the edits that make `opened` into
// `edited` (DocxPatcher.h, OdtPatcher.h). A line break typed with
// Shift+Enter goes in as a paragraph break: the reader gives a document's
// line breaks back as paragraph breaks, so a line break written as such
// would never read back as the editor's text, and the save would be refused.
QByteArray patchPackage(SaveFormat format, const QByteArray& package, QString opened,
                        QString edited, const std::optional<documents::TrackedChanges>& tracked) {
    opened.replace(QChar::LineSeparator, QLatin1Char('\n'));
    edited.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return format == SaveFormat::Odt ? documents::patchOdt(package, opened, edited, tracked)
                                     : documents::patchDocx(package, opened, edited, tracked);
}

// The one local file of a drag, or empty.
QString droppedFile(const QMimeData* mime) {
    if (mime == nullptr || !mime->hasUrls() || mime->urls().size() != 1) {
        return {};
    }
    const QUrl url = mime->urls().constFirst();
    return url.isLocalFile() ? url.toLocalFile() : QString();
}

}  // namespace

DocumentCommands::DocumentCommands(TForm1& form, SourceEditor& editor)
    : QObject(&form), form_(form), editor_(editor) {
    setObjectName(QStringLiteral("DocumentCommands"));
    // The options of the moment: the encoding chosen for this open, and the
    // separator subtitles' timecodes are written with.
    reader_ = [this](const QString& path, const QTextCharFormat& base) {
        return readDocumentFile(path, base, encoding_,
                                separatorChar(form_.commandPanel()->options().separator));
    };
    open_ = makeAction(this, QStringLiteral("Открыть файл…"), QStringLiteral("OpenFile"),
                       QKeySequence(Qt::CTRL | Qt::Key_O));
    openInEncoding_ =
        makeAction(this, QStringLiteral("Открыть в кодировке…"), QStringLiteral("OpenInEncoding"),
                   QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_O));
    save_ = makeAction(this, QStringLiteral("Сохранить текст"), QStringLiteral("SaveText"),
                       QKeySequence(Qt::CTRL | Qt::Key_S));
    saveAs_ = makeAction(this, QStringLiteral("Сохранить текст как…"), QStringLiteral("SaveTextAs"),
                         QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    checkAgain_ = makeAction(this, QStringLiteral("Проверить снова"), QStringLiteral("CheckAgain"),
                             QKeySequence(Qt::Key_F5));
    saveCorrections_ = makeAction(this, QStringLiteral("Сохранить с исправлениями…"),
                                  QStringLiteral("SaveWithCorrections"),
                                  QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E));
    form.addActions({open_, openInEncoding_, save_, saveAs_, saveCorrections_, checkAgain_});

    connect(open_, &QAction::triggered, this, &DocumentCommands::open);
    connect(openInEncoding_, &QAction::triggered, this, &DocumentCommands::openInEncoding);
    connect(save_, &QAction::triggered, this, &DocumentCommands::save);
    connect(saveAs_, &QAction::triggered, this, &DocumentCommands::saveAs);
    connect(checkAgain_, &QAction::triggered, &form_, &TForm1::checkAgain);
    connect(saveCorrections_, &QAction::triggered, this, &DocumentCommands::saveWithCorrections);

    // A whole-text replacement (and its undo) shows another document.
    connect(&editor_, &SourceEditor::documentReplaced, this, &DocumentCommands::track);
    connect(&editor_, &SourceEditor::wholeTextReplaced, this, &DocumentCommands::textReplaced);
    track(editor_.document());
    acceptDropsOn(&form_);
    acceptDropsOn(editor_.viewport());
}

void DocumentCommands::setReader(DocumentReader reader) {
    reader_ = std::move(reader);
}

void DocumentCommands::track(QTextDocument* document) {
    if (tracked_ != nullptr) {
        disconnect(tracked_, nullptr, this, nullptr);
    }
    tracked_ = document;
    connect(document, &QTextDocument::modificationChanged, this, &DocumentCommands::updateTitle);
    connect(document, &QObject::destroyed, this, [this, document] {
        if (tracked_ == document) {
            tracked_ = nullptr;
        }
    });
    const QString before = path_;
    path_ = document->property(kPathProperty).toString();
    format_ =
        static_cast<SaveFormat>(document->property(kFormatProperty).toInt());  // none: TextUtf8, 0
    saveCorrections_->setEnabled(document->property(kPackageProperty).isValid());
    updateTitle();
    if (path_ != before) {
        emit fileChanged(path_);
    }
}

bool DocumentCommands::hasUnsavedChanges() const {
    return editor_.document()->isModified();
}

void DocumentCommands::textReplaced(QTextDocument* old, QTextDocument* shown) {
    // A paste over the whole text, or deleting all of it, is the same
    // document with new content: it keeps its file (an open or the reset
    // then names the file anew or forgets it).
    if (old != nullptr && !shown->property(kPathProperty).isValid() &&
        old->property(kPathProperty).isValid()) {
        for (const char* name : {kPathProperty, kFormatProperty, kRichProperty, kPackageProperty,
                                 kSourceTextProperty, kStampProperty}) {
            shown->setProperty(name, old->property(name));
        }
    }
    if (!shown->property(kPathProperty).isValid() ||
        shown->property(kPathProperty).toString().isEmpty()) {
        // A text pasted in without a file is nothing to save yet: only the
        // user's changes to it are.
        shown->setModified(false);
    }
    if (shown == editor_.document()) {
        track(shown);
    }
}

void DocumentCommands::updateTitle() {
    if (path_.isEmpty()) {
        form_.setWindowTitle(kTitle);
        form_.setWindowModified(false);
        return;
    }
    form_.setWindowTitle(kTitle + QStringLiteral(" — ") + QFileInfo(path_).fileName() +
                         QStringLiteral("[*]"));
    form_.setWindowModified(editor_.document()->isModified());
}

void DocumentCommands::setFile(const QString& path, SaveFormat format) {
    path_ = path;
    format_ = format;
    QTextDocument* document = editor_.document();
    document->setProperty(kPathProperty, path);
    document->setProperty(kFormatProperty, static_cast<int>(format));
    document->setModified(false);
    updateTitle();
    emit fileChanged(path_);
}

void DocumentCommands::forgetFile() {
    path_.clear();
    format_ = SaveFormat::TextUtf8;
    QTextDocument* document = editor_.document();
    document->setProperty(kPathProperty, QVariant());
    document->setProperty(kFormatProperty, QVariant());
    forgetSource();
    updateTitle();
    emit fileChanged(path_);
}

void DocumentCommands::rememberSource(const QString& path, SaveFormat format) {
    forgetSource();
    QTextDocument* document = editor_.document();
    document->setProperty(kStampProperty, fileStamp(path));
    if (format != SaveFormat::Docx && format != SaveFormat::Odt && format != SaveFormat::Html) {
        return;
    }
    document->setProperty(kRichProperty, true);
    if (format == SaveFormat::Docx || format == SaveFormat::Odt) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            rememberPackage(file.readAll(), path);
        }
    }
}

void DocumentCommands::rememberPackage(const QByteArray& package, const QString& path) {
    QTextDocument* document = editor_.document();
    document->setProperty(kRichProperty, true);
    document->setProperty(kPackageProperty, package);
    document->setProperty(kSourceTextProperty, documents::documentParagraphText(*document));
    document->setProperty(kStampProperty, fileStamp(path));
    saveCorrections_->setEnabled(true);
}

void DocumentCommands::forgetSource() {
    QTextDocument* document = editor_.document();
    for (const char* name :
         {kRichProperty, kPackageProperty, kSourceTextProperty, kStampProperty}) {
        document->setProperty(name, QVariant());
    }
    saveCorrections_->setEnabled(false);
}

bool DocumentCommands::mayOverwrite(const QString& path) {
    const QString stamp = editor_.document()->property(kStampProperty).toString();
    const QString now = fileStamp(path);
    if (stamp.isEmpty() || now.isEmpty() || now == stamp) {
        return true;
    }
    return askToOverwriteChangedFile(&form_, QFileInfo(path).fileName());
}

bool DocumentCommands::maySaveChanges() {
    if (!hasUnsavedChanges()) {
        return true;
    }
    switch (askToSaveChanges(&form_, path_.isEmpty() ? QString() : QFileInfo(path_).fileName())) {
        case SaveAnswer::Yes:
            return save();
        case SaveAnswer::No:
            return true;
        case SaveAnswer::Cancel:
            break;
    }
    return false;
}

bool DocumentCommands::open() {
    if (form_.checkRunning() || !maySaveChanges()) {
        return false;
    }
    const QString folder = path_.isEmpty() ? QString() : QFileInfo(path_).absolutePath();
    const QString path = askFileToOpen(&form_, folder);
    return !path.isEmpty() && openFile(path);
}

bool DocumentCommands::openInEncoding() {
    if (form_.checkRunning()) {
        return false;
    }
    static const std::pair<const char*, files::Encoding> kChoices[] = {
        {"Определить автоматически", files::Encoding::Auto},
        {"UTF-8", files::Encoding::Utf8},
        {"UTF-16 LE", files::Encoding::Utf16Le},
        {"UTF-16 BE", files::Encoding::Utf16Be},
        {"Windows-1251", files::Encoding::Windows1251},
        {"KOI8-R", files::Encoding::Koi8R},
        {"CP866 (DOS)", files::Encoding::Cp866}};
    QStringList names;
    for (const auto& [name, encoding] : kChoices) {
        names.append(QString::fromUtf8(name));
    }
    bool chosen = false;
    const QString name =
        QInputDialog::getItem(&form_, QStringLiteral("Открыть в кодировке"),
                              QStringLiteral("Кодировка текста:"), names, 0, false, &chosen);
    if (!chosen || !maySaveChanges()) {
        return false;
    }
    QString path = path_;
    if (path.isEmpty()) {
        path = askFileToOpen(&form_, {});
        if (path.isEmpty()) {
            return false;
        }
    }
    encoding_ = kChoices[names.indexOf(name)].second;
    const bool opened = openFile(path);
    encoding_ = files::Encoding::Auto;
    return opened;
}

bool DocumentCommands::openFile(const QString& path) {
    if (form_.checkRunning()) {
        return false;
    }
    // As a paste over the whole text: the formats of a document's runs go
    // onto the format of the text it replaces, as a paste's own formatting
    // would; in results mode that is the placeholder the reset puts in.
    const QTextCharFormat base = form_.inResultsMode()
                                     ? SourceEditor::placeholderFormat()
                                     : QTextCursor(editor_.document()).charFormat();
    OpenedDocument opened;
    try {
        opened = reader_(path, base);
    } catch (const std::exception& error) {
        showErrorBox(&form_, withRussianReason(QString::fromUtf8(error.what())));
        return false;
    }
    if (form_.inResultsMode()) {
        // As in input mode: the opened text replaces this one in one step
        // that Ctrl+Z takes back.
        form_.leaveResultsMode();
    }
    if (!replaceText(std::move(opened.document))) {
        return false;
    }
    if (!opened.warnings.isEmpty()) {
        showPlainBox(&form_, opened.warnings.join(QLatin1Char('\n')));
    }
    const SaveFormat format = documents::formatForFileName(path);
    setFile(path, opened.windows1251 && format == SaveFormat::TextUtf8 ? SaveFormat::TextWindows1251
                                                                       : format);
    rememberSource(path, format);
    return true;
}

bool DocumentCommands::replaceText(std::unique_ptr<QTextDocument> document) {
    editor_.setFocus();
    // One undoable step, the caret at the end.
    if (!editor_.replaceWholeText(std::move(document))) {
        return false;
    }
    editor_.ensureCursorVisible();
    return true;
}

bool DocumentCommands::save() {
    if (path_.isEmpty() || files::isSubtitleName(files::nativeFileName(path_))) {
        return saveAs();  // subtitles are never written over with their text
    }
    if (!mayOverwrite(path_)) {
        return false;
    }
    QTextDocument* document = editor_.document();
    const QVariant package = document->property(kPackageProperty);
    QString reason;
    if ((format_ == SaveFormat::Docx || format_ == SaveFormat::Odt) && package.isValid()) {
        try {
            const QByteArray bytes = patchPackage(
                format_, package.toByteArray(), document->property(kSourceTextProperty).toString(),
                documents::documentParagraphText(*document), std::nullopt);
            documents::saveBytes(bytes, path_);
            setFile(path_, format_);
            rememberPackage(bytes, path_);
            return true;
        } catch (const documents::PatchError& error) {
            reason = QString::fromUtf8(error.what());
        } catch (const std::exception& error) {
            showErrorBox(&form_, QString::fromUtf8(error.what()));
            return false;
        }
    } else if (document->property(kRichProperty).toBool()) {
        reason = format_ == SaveFormat::Html
                     ? QStringLiteral("страницу .html Tavrik записывает заново из текста редактора")
                     : QStringLiteral("документ не удалось прочитать заново");
    }
    if (!reason.isEmpty()) {
        switch (askBeforeLossySave(&form_, QFileInfo(path_).fileName(), reason)) {
            case LossySaveAnswer::SaveAs:
                return saveAs();
            case LossySaveAnswer::Overwrite:
                break;
            case LossySaveAnswer::Cancel:
                return false;
        }
    }
    return saveTo(path_, format_);
}

bool DocumentCommands::saveWithCorrections() {
    QTextDocument* document = editor_.document();
    const QVariant package = document->property(kPackageProperty);
    if (!package.isValid()) {
        return false;
    }
    const QFileInfo info(path_);
    const QString target = askWhereToSaveCorrections(
        &form_, files::withExtension(
                    info.dir().filePath(info.completeBaseName() + QStringLiteral(" (исправления)")),
                    format_ == SaveFormat::Odt ? files::FileType::Odt : files::FileType::Docx));
    if (target.isEmpty()) {
        return false;
    }
    const bool sameFile = QFileInfo(target) == info;
    if (sameFile && !mayOverwrite(target)) {
        return false;
    }
    QByteArray bytes;
    try {
        bytes = patchPackage(
            format_, package.toByteArray(), document->property(kSourceTextProperty).toString(),
            documents::documentParagraphText(*document),
            documents::TrackedChanges{correctionsAuthor(), QDateTime::currentDateTimeUtc()});
        documents::saveBytes(bytes, target);
    } catch (const documents::PatchError& error) {
        showErrorBox(&form_,
                     QStringLiteral("Не удалось сохранить исправления в «%1»: %2")
                         .arg(QDir::toNativeSeparators(target), QString::fromUtf8(error.what())));
        return false;
    } catch (const std::exception& error) {
        showErrorBox(&form_, QString::fromUtf8(error.what()));
        return false;
    }
    if (sameFile) {
        // The file now holds the text with its changes: saved.
        setFile(path_, format_);
        rememberPackage(bytes, path_);
    }
    return true;
}

bool DocumentCommands::saveAs() {
    // A text read from subtitles is offered as a .txt beside them.
    QString suggested = path_;
    if (files::isSubtitleName(files::nativeFileName(path_))) {
        suggested.chop(QFileInfo(path_).suffix().size());
        suggested += QStringLiteral("txt");
    }
    const std::optional<SaveTarget> target = askWhereToSave(&form_, suggested, format_);
    return target.has_value() && saveTo(target->path, target->format);
}

bool DocumentCommands::saveTo(const QString& path, SaveFormat format) {
    try {
        // A document is written in a document font where the text has only
        // the editor's screen font; a text file has no fonts.
        const std::unique_ptr<QTextDocument> printed =
            format == SaveFormat::TextUtf8 || format == SaveFormat::TextWindows1251
                ? nullptr
                : withDocumentFont(*editor_.document());
        documents::saveDocument(printed ? *printed : *editor_.document(), path, format);
    } catch (const std::exception& error) {
        showErrorBox(&form_, withRussianReason(QString::fromUtf8(error.what())));
        return false;
    }
    emit saved(path);
    setFile(path, format);
    // The file holds the editor's text and no more.
    forgetSource();
    editor_.document()->setProperty(kStampProperty, fileStamp(path));
    return true;
}

void DocumentCommands::acceptDropsOn(QWidget* target) {
    target->setAcceptDrops(true);
    target->installEventFilter(this);
}

bool DocumentCommands::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* drag = static_cast<QDragMoveEvent*>(event);
            if (!droppedFile(drag->mimeData()).isEmpty()) {
                drag->acceptProposedAction();
                return true;
            }
            break;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            const QString path = droppedFile(drop->mimeData());
            if (!path.isEmpty()) {
                drop->acceptProposedAction();
                // Opened once the drag has ended: the source is not kept
                // waiting through a question or a long read.
                QMetaObject::invokeMethod(
                    this,
                    [this, path] {
                        if (maySaveChanges()) {
                            openFile(path);
                        }
                    },
                    Qt::QueuedConnection);
                return true;
            }
            break;
        }
        default:
            break;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace tavrik::app
