#include "Transcript.h"

#include "Document.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace tavrik::files {

namespace {

// Smaller files are read whole before their check: the little the check
// could gain by starting early is not worth a thread.
constexpr std::size_t kAlongFrom = std::size_t{16} << 20;
// What decides whether a file is a document: its first bytes.
constexpr std::size_t kHead = std::size_t{64} << 10;

// A place in the bytes that no character and no CR LF spans: after an
// ASCII byte that is not CR.
bool endsClean(char c) {
    return static_cast<unsigned char>(c) < 0x80 && c != '\r';
}

}  // namespace

// The bytes of a file being read, handed to a check once they are known to
// be plain UTF-8. The reading thread checks each piece as it arrives, while
// it is still in the processor's cache.
class Transcript::Arrival final : public TextArrival {
  public:
    // The reading thread: `read` bytes are there; SIZE_MAX: it has ended.
    void arrived(std::size_t read) {
        const std::lock_guard lock(mutex_);
        if (read == SIZE_MAX) {
            ended_ = true;
        } else {
            read_ = read;
        }
        if (armed_) {
            advance();
        }
        changed_.notify_all();
    }
    // Waits until `count` bytes are there, or the reading has ended.
    std::size_t waitRead(std::size_t count) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return read_ >= count || ended_; });
        return read_;
    }
    // From now on hands over the `size` bytes at `bytes` from `skip` on (a
    // byte-order mark is no part of the text).
    void arm(const char* bytes, std::size_t skip, std::size_t size) {
        const std::lock_guard lock(mutex_);
        bytes_ = bytes;
        skip_ = skip;
        plainEnd_ = skip;
        size_ = size;
        armed_ = true;
        advance();
        changed_.notify_all();
    }
    // Whether every byte was found plain UTF-8.
    bool plain() {
        const std::lock_guard lock(mutex_);
        return !notPlain_ && plainEnd_ == size_;
    }

    std::size_t waitFor(std::size_t end) override {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return plainEnd_ - skip_ >= end || notPlain_ || ended_; });
        if (plainEnd_ - skip_ >= end) {
            return plainEnd_ - skip_;
        }
        throw TextGivenUp();
    }

  private:
    // Checks what was read since the last time, up to a clean place near
    // its end (the file's end is one). Within the last 64 bytes there
    // nearly always is one; when not, the next piece will have one.
    void advance() {
        if (notPlain_ || plainEnd_ == size_) {
            return;
        }
        std::size_t end = std::min(read_, size_);
        if (end < size_) {
            const std::size_t lowest = end - std::min<std::size_t>(end - plainEnd_, 64);
            while (end > lowest && !endsClean(bytes_[end - 1])) {
                --end;
            }
            if (end == lowest && (end == plainEnd_ || !endsClean(bytes_[end - 1]))) {
                return;
            }
        }
        if (!isPlainUtf8({bytes_ + plainEnd_, end - plainEnd_})) {
            notPlain_ = true;
            return;
        }
        plainEnd_ = end;
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::size_t read_ = 0;
    bool ended_ = false;
    bool armed_ = false;
    const char* bytes_ = nullptr;
    std::size_t skip_ = 0;
    std::size_t size_ = 0;
    std::size_t plainEnd_ = 0;  // the bytes before it are plain UTF-8
    bool notPlain_ = false;
};

Transcript::Transcript() = default;

Transcript::~Transcript() {
    content_.clear();  // the reading thread is done with the arrival
}

void Transcript::reset() {
    content_.clear();
    arrival_.reset();
    text_ = {};
    storage_.clear();
    warnings_.clear();
    encoding_ = TextEncoding::Utf8;
}

bool Transcript::read(const std::string& name, Encoding encoding, QString& error) {
    reset();
    if (!content_.read(name, error, limits_)) {
        return false;
    }
    return decode(name, encoding, error);
}

bool Transcript::start(const std::string& name, Encoding encoding, QString& error) {
    if (encoding != Encoding::Auto && encoding != Encoding::Utf8) {
        return read(name, encoding, error);
    }
    reset();
    arrival_ = std::make_unique<Arrival>();
    name_ = name;
    asked_ = encoding;
    Arrival* const arrival = arrival_.get();
    if (!content_.readAlong(
            name, kAlongFrom, [arrival](std::size_t read) { arrival->arrived(read); }, error,
            limits_)) {
        arrival_.reset();
        return false;
    }
    if (!content_.reading()) {
        arrival_.reset();
        return decode(name, encoding, error);
    }
    const std::string_view bytes = content_.bytes();
    const std::size_t head = arrival->waitRead(std::min(bytes.size(), kHead));
    const std::string_view first = bytes.substr(0, std::min(head, bytes.size()));
    ReadError documentError;
    bool bigEndian = false;
    const bool utf16 = first.starts_with("\xFF\xFE") || first.starts_with("\xFE\xFF") ||
                       (!first.starts_with("\xEF\xBB\xBF") && looksLikeUtf16(first, bigEndian));
    if (detectKind(first, name, documentError) == DocumentKind::Text && !utf16 &&
        first.size() >= 3) {
        const std::size_t skip = first.starts_with("\xEF\xBB\xBF") ? 3 : 0;
        arrival->arm(bytes.data(), skip, bytes.size());
        text_ = bytes.substr(skip);
        return true;
    }
    // A document, or a text in another encoding: read whole, then decoded.
    const bool whole = content_.finish(error);
    arrival_.reset();
    return whole && decode(name, encoding, error);
}

TextArrival* Transcript::arrival() {
    return content_.reading() ? arrival_.get() : nullptr;
}

bool Transcript::finish(QString& error) {
    if (!arrival_) {
        return true;
    }
    const bool whole = content_.finish(error);
    const bool plain = arrival_->plain();
    arrival_.reset();
    if (!whole) {
        text_ = {};
        return false;
    }
    return plain || decode(name_, asked_, error);
}

bool Transcript::decode(const std::string& name, Encoding encoding, QString& error) {
    text_ = {};
    const auto fail = [this, &error](const QString& message) {
        error = message;
        content_.clear();
        return false;
    };
    ReadError documentError;
    const auto kind = detectKind(content_.bytes(), name, documentError);
    if (!kind) {
        return fail(documentError.message);
    }
    if (*kind != DocumentKind::Text) {
        // A document: its text as the window would open it, no formats.
        const auto document = readDocumentBytes(content_.bytes(), name,
                                                {encoding, false, {}, separator_}, documentError);
        if (!document) {
            return fail(documentError.message);
        }
        content_.clear();
        storage_ = document->text.toStdString();
        text_ = storage_;
        encoding_ = document->encoding;
        for (const QString& warning : document->warnings) {
            warnings_.push_back(warning.toStdString());
        }
        return true;
    }
    DecodeReport report;
    const auto text = decodeText(content_.bytes(), encoding, storage_, report);
    if (!text) {  // only an explicit Encoding::Utf8 refuses bytes
        return fail(QStringLiteral("not valid UTF-8 (try --encoding windows-1251)"));
    }
    if (!storage_.empty() && text->data() == storage_.data()) {
        // The text was converted: the raw bytes are no longer needed.
        content_.clear();
    }
    text_ = *text;
    encoding_ = report.encoding;
    if (report.hasWarning()) {
        warnings_.push_back(warningMessage(name, report));
    }
    return true;
}

}  // namespace tavrik::files
