#include "DocumentReading.h"

#include <QApplication>
#include <QColor>
#include <QDir>
#include <QFont>
#include <QProgressDialog>
#include <QTextCursor>
#include <QTextDocument>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "Document.h"
#include "RussianMessages.h"

namespace tavrik::app {

OpenError::OpenError(const QString& message) : std::runtime_error(message.toStdString()) {}

namespace {

QTextCharFormat charFormat(const files::CharFormat& format) {
    QTextCharFormat out;
    if (format.bold) {
        out.setFontWeight(QFont::Bold);
    }
    if (format.italic) {
        out.setFontItalic(true);
    }
    if (format.underline) {
        out.setFontUnderline(true);
    }
    if (format.color) {
        out.setForeground(QColor::fromRgb(static_cast<QRgb>(*format.color)));
    }
    if (format.pointSize > 0) {
        out.setFontPointSize(format.pointSize);
    }
    if (!format.family.isEmpty()) {
        out.setFontFamilies({format.family});
    }
    return out;
}

QString failure(const QString& path, const files::ReadError& error) {
    const QString name = QDir::toNativeSeparators(path);
    const QString why = inRussian(error.message);
    switch (error.kind) {
        case files::ReadFailure::OldFormat:
            return QStringLiteral(
                       "Файл «%1» сохранён в формате .doc или .rtf, которого Tavrik не "
                       "читает. Сохраните его как .docx или .odt и откройте снова")
                .arg(name);
        case files::ReadFailure::Damaged:
            return QStringLiteral("Файл «%1» повреждён (%2)").arg(name, why);
        case files::ReadFailure::Encrypted:
            return QStringLiteral(
                       "Файл «%1» защищён паролем. Снимите пароль в текстовом "
                       "редакторе, сохраните документ и откройте его снова")
                .arg(name);
        case files::ReadFailure::TooLarge:
            return QStringLiteral("Файл «%1» распаковывается в слишком большой объём (%2)")
                .arg(name, why);
        case files::ReadFailure::Changed:
            return QStringLiteral("Файл «%1» изменился, пока его читали; откройте его снова")
                .arg(name);
        case files::ReadFailure::NotAFile:
            return QStringLiteral(
                       "«%1» — не файл, а устройство, канал или сокет; Tavrik "
                       "открывает только обычные файлы")
                .arg(name);
        case files::ReadFailure::TooLargeFile:
            return QStringLiteral("Файл «%1» не открыт (%2)").arg(name, why);
        case files::ReadFailure::Cancelled:
            return QStringLiteral("Открытие файла «%1» отменено").arg(name);
        case files::ReadFailure::CannotRead:
        case files::ReadFailure::NotUtf8:
            break;
    }
    return QStringLiteral("Не удалось открыть файл «%1» (%2)").arg(name, why);
}

// Puts pieces of text one after the other at the end of a document. Each
// piece goes in whole, in the base format, as a paste would put it; then its
// runs get their formats. Fewer calls than inserting each stretch in its
// own format, each of which looks up the block and copies the format again.
class DocumentAssembler {
  public:
    DocumentAssembler(QTextDocument& document, const QTextCharFormat& base)
        : cursor_(&document), base_(base) {
        cursor_.setBlockCharFormat(base);
        // One edit block: the document tells of its change once, at its
        // end, not after every piece.
        cursor_.beginEditBlock();
    }

    void add(const files::TextPiece& piece) {
        const QString& text = piece.text;
        const int start = cursor_.position();
        // The document copies the characters: no copy of our own.
        cursor_.insertText(QString::fromRawData(text.constData(), text.size()), base_);
        if (piece.runs.empty()) {
            return;
        }
        // A CR LF is one position in the document (a lone CR as well).
        qsizetype scanned = 0;
        qsizetype pairs = 0;
        const auto position = [&](qsizetype at) {
            for (; scanned < at; ++scanned) {
                if (text[scanned] == u'\r' && scanned + 1 < text.size() &&
                    text[scanned + 1] == u'\n') {
                    ++pairs;
                }
            }
            return start + static_cast<int>(at - pairs);
        };
        for (const files::FormatRun& run : piece.runs) {
            const int from = position(run.offset);
            const int to = position(run.offset + run.length);
            if (to > from) {
                cursor_.setPosition(from);
                cursor_.setPosition(to, QTextCursor::KeepAnchor);
                cursor_.setCharFormat(merged(run.format));
            }
        }
        cursor_.movePosition(QTextCursor::End);
    }

    void finish() { cursor_.endEditBlock(); }

  private:
    // The base with `format` merged onto it, one object for each format
    // met: shared, it compares and hashes at once in the document's table
    // of formats.
    const QTextCharFormat& merged(const files::CharFormat& format) {
        if (last_ < formats_.size() && formats_[last_].first == format) {
            return formats_[last_].second;
        }
        for (last_ = 0; last_ < formats_.size(); ++last_) {
            if (formats_[last_].first == format) {
                return formats_[last_].second;
            }
        }
        QTextCharFormat out = base_;
        out.merge(charFormat(format));
        formats_.emplace_back(format, out);
        return formats_[last_].second;
    }

    QTextCursor cursor_;
    QTextCharFormat base_;
    std::vector<std::pair<files::CharFormat, QTextCharFormat>> formats_;
    std::size_t last_ = 0;
};

constexpr auto kShowProgressAfter = std::chrono::milliseconds(500);

std::unique_ptr<QProgressDialog> openingProgress(const QString& path) {
    auto progress = std::make_unique<QProgressDialog>(
        QStringLiteral("Чтение файла «%1»…").arg(QDir::toNativeSeparators(path)),
        QStringLiteral("Отмена"), 0, 0, QApplication::activeWindow());
    progress->setObjectName(QStringLiteral("OpenProgress"));
    progress->setWindowModality(Qt::ApplicationModal);
    progress->setMinimumDuration(0);
    progress->show();
    return progress;
}

// The pieces the reading thread hands over to the building one.
struct PieceQueue {
    std::mutex mutex;
    std::condition_variable ready;
    std::deque<files::TextPiece> pieces;
    bool done = false;
};

}  // namespace

OpenedDocument readDocumentFile(const QString& path, const QTextCharFormat& base,
                                files::Encoding encoding, char separator) {
    PieceQueue queue;
    files::ReadOptions options;
    options.encoding = encoding;
    options.separator = separator;
    options.pieces = [&queue](files::TextPiece&& piece) {
        {
            const std::lock_guard lock(queue.mutex);
            queue.pieces.push_back(std::move(piece));
        }
        queue.ready.notify_one();
    };
    // Only regular files: a device or a FIFO could be endless, or never
    // begin. The reading can be cancelled from the progress dialog.
    std::atomic<bool> cancel{false};
    options.limits.regularOnly = true;
    options.limits.cancel = &cancel;
    files::ReadError error;
    std::optional<files::Document> read;
    std::exception_ptr thrown;
    std::thread reader([&, path] {
        try {
            read = files::readDocument(path, options, error);
        } catch (...) {
            thrown = std::current_exception();
        }
        {
            const std::lock_guard lock(queue.mutex);
            queue.done = true;
        }
        queue.ready.notify_one();
    });
    // However this thread leaves, the reader has finished first.
    struct Join {
        std::thread& thread;
        ~Join() {
            if (thread.joinable()) {
                thread.join();
            }
        }
    } join{reader};

    auto document = std::make_unique<QTextDocument>();
    document->setUndoRedoEnabled(false);
    DocumentAssembler assembler(*document, base);
    // A reading that takes long shows its progress dialog, whose "Отмена"
    // stops it; the window's events are served meanwhile, the dialog being
    // modal.
    const auto started = std::chrono::steady_clock::now();
    std::unique_ptr<QProgressDialog> progress;
    for (bool done = false; !done;) {
        std::deque<files::TextPiece> taken;
        {
            std::unique_lock lock(queue.mutex);
            queue.ready.wait_for(lock, std::chrono::milliseconds(50),
                                 [&queue] { return queue.done || !queue.pieces.empty(); });
            taken.swap(queue.pieces);
            done = queue.done;  // every piece came before
        }
        if (!done && taken.empty()) {
            if (!progress && std::chrono::steady_clock::now() - started > kShowProgressAfter) {
                progress = openingProgress(path);
            }
            if (progress) {
                QCoreApplication::processEvents();
                if (progress->wasCanceled()) {
                    cancel = true;
                }
            }
            continue;
        }
        for (const files::TextPiece& piece : taken) {
            assembler.add(piece);
        }
    }
    assembler.finish();
    reader.join();
    if (thrown) {
        std::rethrow_exception(thrown);
    }
    if (!read) {
        throw OpenError(failure(path, error));
    }
    document->setUndoRedoEnabled(true);
    OpenedDocument opened;
    opened.document = std::move(document);
    opened.windows1251 = read->kind == files::DocumentKind::Text &&
                         read->encoding == files::TextEncoding::Windows1251;
    for (const QString& warning : read->warnings) {
        opened.warnings.append(inRussian(warning));
    }
    return opened;
}

}  // namespace tavrik::app
