#include "FileReader.h"

#include "Utf8Prefix.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>

#include "tavrik/memory.h"

namespace tavrik::files {

namespace {

constexpr std::size_t kChunk = std::size_t{1} << 20;
constexpr std::size_t kLargeFrom = std::size_t{4} << 20;

QString systemError(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// Closes a descriptor when it goes.
class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    // Hands the descriptor over: it is no longer closed here.
    int release() { return std::exchange(fd_, -1); }

  private:
    int fd_;
};

// read() that retries when a signal interrupts it.
ssize_t readSome(int fd, char* buffer, std::size_t size) {
    for (;;) {
        const ssize_t got = ::read(fd, buffer, size);
        if (got >= 0 || errno != EINTR) {
            return got;
        }
    }
}

bool sameTime(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

std::size_t halfTheMemory() {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0) {
        return SIZE_MAX;
    }
    return static_cast<std::size_t>(pages) / 2 * static_cast<std::size_t>(pageSize);
}

// What a thread reading along a check reads at a time: small enough for
// the check to follow closely behind, since it waits for the first piece
// before it starts and goes over the last one after the reading has ended.
constexpr std::size_t kAlongPiece = std::size_t{1} << 20;
// What a reading that may be cancelled reads at a time.
constexpr std::size_t kCancellablePiece = std::size_t{8} << 20;

QString pastLimit(std::size_t limit) {
    return QStringLiteral(
               "the stream goes on past %1 bytes, the most that is read from one "
               "(--max-size)")
        .arg(limit);
}

QString megabytes(std::size_t bytes) {
    return QString::number((bytes + (std::size_t{1} << 19)) >> 20);
}

QString changedError() {
    return QStringLiteral("the file changed while it was read");
}

}  // namespace

std::string nativeFileName(const QString& name) {
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(name.size()));
    const qsizetype n = name.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = name[i].unicode();
        const bool escapedByte =
            u >= 0xDC80 && u <= 0xDCFF && (i == 0 || !name[i - 1].isHighSurrogate());
        if (escapedByte) {
            bytes += QFile::encodeName(name.mid(start, i - start)).toStdString();
            bytes.push_back(static_cast<char>(u - 0xDC00));
            start = i + 1;
        }
    }
    bytes += QFile::encodeName(name.mid(start)).toStdString();
    return bytes;
}

QString argumentFromBytes(std::string_view bytes) {
    QString name;
    std::size_t start = 0;
    std::size_t i = 0;
    // Valid stretches are decoded as UTF-8, each invalid byte escaped alone.
    const auto* const first = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const last = first + bytes.size();
    while (i < bytes.size()) {
        const std::size_t length = detail::sequenceLength(first + i, last);
        if (length > 0) {
            i += length;
            continue;
        }
        name += QString::fromUtf8(bytes.data() + start, static_cast<qsizetype>(i - start));
        name += QChar(static_cast<char16_t>(0xDC00 + static_cast<unsigned char>(bytes[i])));
        start = ++i;
    }
    name += QString::fromUtf8(bytes.data() + start, static_cast<qsizetype>(i - start));
    return name;
}

void FileContent::Release::operator()(char* p) const {
    if (large) {
        freeLarge(p, size);
    } else {
        delete[] p;
    }
}

FileContent::Buffer FileContent::allocate(std::size_t size) {
    if (size >= kLargeFrom) {
        return Buffer(static_cast<char*>(allocateLarge(size)), Release{true, size});
    }
    return Buffer(new char[size], Release{});
}

FileContent::~FileContent() {
    clear();
}

void FileContent::clear() {
    if (reader_.joinable()) {
        reader_.join();
    }
    data_.reset();
    size_ = 0;
}

bool FileContent::fail(Failure failure, const QString& reason, QString& error) {
    failure_ = failure;
    error = reason;
    return false;
}

bool FileContent::read(const std::string& name, QString& error, const ReadLimits& limits) {
    return open(name, error, limits);
}

bool FileContent::readAlong(const std::string& name, std::size_t along,
                            std::function<void(std::size_t)> arrived, QString& error,
                            const ReadLimits& limits) {
    return open(name, error, limits, along, std::move(arrived));
}

bool FileContent::open(const std::string& name, QString& error, const ReadLimits& limits,
                       std::size_t along, std::function<void(std::size_t)> arrived) {
    clear();
    failure_ = Failure::None;
    if (name == "-") {
        return readStream(STDIN_FILENO, limits, error);
    }
    if (name.empty()) {
        return fail(Failure::System, QStringLiteral("empty file name"), error);
    }
    // Opening a FIFO for reading waits for a writer: where only regular
    // files are wanted, the file is opened without waiting and looked at
    // first.
    const int flags = O_RDONLY | O_CLOEXEC | (limits.regularOnly ? O_NONBLOCK : 0);
    Descriptor file(::open(name.c_str(), flags));
    if (file.get() < 0) {
        return fail(Failure::System, systemError(errno), error);
    }
    struct stat before {};
    if (::fstat(file.get(), &before) != 0) {
        return fail(Failure::System, systemError(errno), error);
    }
    if (S_ISDIR(before.st_mode)) {
        return fail(Failure::System, QStringLiteral("is a directory"), error);
    }
    if (!S_ISREG(before.st_mode)) {
        if (limits.regularOnly) {
            return fail(Failure::NotRegular,
                        QStringLiteral("not a regular file (a device, a FIFO or a socket)"), error);
        }
        return readStream(file.get(), limits, error);  // pipes, devices: no size to trust
    }
    if (limits.regularOnly) {
        ::fcntl(file.get(), F_SETFL, ::fcntl(file.get(), F_GETFL) & ~O_NONBLOCK);
    }
    const auto size = static_cast<std::size_t>(before.st_size);
    if (size == 0) {
        // Files the system makes as they are read (/proc, /sys) say they
        // are empty: read to their end, as a stream.
        return readStream(file.get(), limits, error);
    }
    if (size > halfTheMemory()) {
        return fail(Failure::TooLarge,
                    QStringLiteral("too large to read: %1 MB, more than half of this "
                                   "machine's memory (%2 MB)")
                        .arg(megabytes(size), megabytes(2 * halfTheMemory())),
                    error);
    }
    data_ = allocate(size + 1);
    if (arrived && size >= along) {
        size_ = size;
        reader_ = std::thread([this, fd = file.release(), size, modified = before.st_mtim,
                               cancel = limits.cancel, arrived = std::move(arrived)] {
            ending_ = readInto(fd, data_.get(), size, modified, arrived, cancel);
            ::close(fd);
            arrived(SIZE_MAX);  // the end, whichever way it came
        });
        return true;
    }
    // Exactly the size the file had when opened, then a check that it had
    // no more and did not change meanwhile. The buffer is not zeroed first.
    if (!ended(readInto(file.get(), data_.get(), size, before.st_mtim, {}, limits.cancel), error)) {
        return false;
    }
    size_ = size;
    return true;
}

// The reading itself, free of Qt, so that it may run on a thread of its own:
// `arrived` (when given) hears after each piece how many bytes are there.
FileContent::Ending FileContent::readInto(int fd, char* buffer, std::size_t expected,
                                          const timespec& modified,
                                          const std::function<void(std::size_t)>& arrived,
                                          const std::atomic<bool>* cancel) {
    const std::size_t piece = arrived             ? kAlongPiece
                              : cancel != nullptr ? kCancellablePiece
                                                  : expected + 1;
    std::size_t used = 0;
    while (used <= expected) {
        if (cancel != nullptr && cancel->load(std::memory_order_relaxed)) {
            return {0, Failure::Cancelled};
        }
        const ssize_t got = readSome(fd, buffer + used, std::min(piece, expected + 1 - used));
        if (got < 0) {
            return {errno, Failure::System};
        }
        if (got == 0) {
            break;
        }
        used += static_cast<std::size_t>(got);
        if (arrived && used <= expected) {
            arrived(used);
        }
    }
    struct stat after {};
    if (used != expected || ::fstat(fd, &after) != 0 ||
        static_cast<std::size_t>(after.st_size) != expected || !sameTime(after.st_mtim, modified)) {
        return {0, Failure::Changed};
    }
    return {};
}

bool FileContent::ended(const Ending& ending, QString& error) {
    switch (ending.failure) {
        case Failure::None:
            return true;
        case Failure::Changed:
            error = changedError();
            break;
        case Failure::Cancelled:
            error = QStringLiteral("cancelled");
            break;
        default:
            error = systemError(ending.error);
            break;
    }
    failure_ = ending.failure;
    clear();
    return false;
}

bool FileContent::finish(QString& error) {
    if (!reader_.joinable()) {
        return true;
    }
    reader_.join();
    return ended(ending_, error);
}

// Reads to the end of a stream whose size is not known beforehand, up to
// the limit.
bool FileContent::readStream(int fd, const ReadLimits& limits, QString& error) {
    std::size_t capacity = kChunk;
    Buffer buffer = allocate(capacity);
    std::size_t used = 0;
    for (;;) {
        if (limits.cancel != nullptr && limits.cancel->load(std::memory_order_relaxed)) {
            return fail(Failure::Cancelled, QStringLiteral("cancelled"), error);
        }
        if (used == capacity) {
            if (used > limits.streamLimit) {
                return fail(Failure::TooLarge, pastLimit(limits.streamLimit), error);
            }
            // A stream longer than the first buffer goes on in large ones,
            // doubled: fewer copies, and pages that cost one fault each 2 MiB.
            // Never past one byte over the limit: enough to tell it was passed.
            const std::size_t past = limits.streamLimit + (limits.streamLimit < SIZE_MAX ? 1 : 0);
            const std::size_t grown = std::min(capacity < kLargeFrom ? kLargeFrom : 2 * capacity,
                                               std::max(past, capacity + 1));
            Buffer bigger = allocate(grown);
            std::memcpy(bigger.get(), buffer.get(), used);
            buffer = std::move(bigger);
            capacity = grown;
        }
        const ssize_t got = readSome(fd, buffer.get() + used, capacity - used);
        if (got < 0) {
            return fail(Failure::System, systemError(errno), error);
        }
        if (got == 0) {
            break;
        }
        used += static_cast<std::size_t>(got);
    }
    if (used > limits.streamLimit) {
        return fail(Failure::TooLarge, pastLimit(limits.streamLimit), error);
    }
    data_ = std::move(buffer);
    size_ = used;
    return true;
}

}  // namespace tavrik::files
