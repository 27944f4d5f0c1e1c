// Reading a whole file into memory, and file names as the system holds them.
//
// A file is read with read() into fresh memory, on the calling thread or
// (readAlong()) on a thread of its own that the check follows. Every read is
// bounded: a regular file by its size, which must leave the machine the
// memory for its check (half of it); a stream (standard input, a pipe, a
// device, a file whose size the system does not give, as in /proc) by
// ReadLimits::streamLimit. A file that changes while it is read (shorter or
// longer than it was when opened, or modified) is an error, never half a
// text.
#pragma once

#include <atomic>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include <QString>

namespace tavrik::files {

// A file name as bytes, as the system takes it: the window's QString names
// become UTF-8 (QFile::encodeName), and tavrik-check keeps the bytes of its
// command line exactly, also when they are not UTF-8.
std::string nativeFileName(const QString& name);

// A command-line argument as a QString that keeps its bytes: valid UTF-8
// decoded, each byte that is not valid UTF-8 held as a lone surrogate
// U+DC80..U+DCFF, which nativeFileName() turns back into that byte.
QString argumentFromBytes(std::string_view bytes);

// The most bytes taken from a stream unless asked otherwise (tavrik-check's
// --max-size).
inline constexpr std::size_t kDefaultStreamLimit = std::size_t{1} << 30;

struct ReadLimits {
    // Only a regular file (or a link to one): a device, a FIFO or a socket
    // is refused without being opened for reading, which could hang. The
    // window's way.
    bool regularOnly = false;
    // The most bytes a stream may give; past it the reading is refused.
    std::size_t streamLimit = kDefaultStreamLimit;
    // Set (by another thread) to stop the reading: it then fails as
    // Failure::Cancelled.
    const std::atomic<bool>* cancel = nullptr;
};

class FileContent {
  public:
    // Why a reading failed.
    enum class Failure : std::uint8_t {
        None,
        System,      // the system refused (the reason is its own)
        Changed,     // the file changed while it was read
        NotRegular,  // ReadLimits::regularOnly, and it is not a regular file
        TooLarge,    // a file too large for the memory, a stream past its limit
        Cancelled,   // ReadLimits::cancel was set
    };

    FileContent() = default;
    ~FileContent();
    FileContent(const FileContent&) = delete;
    FileContent& operator=(const FileContent&) = delete;

    // Reads the file `name` ("-": standard input) whole. On failure returns
    // false and puts a reason (without the file name) into `error`.
    bool read(const std::string& name, QString& error, const ReadLimits& limits = {});
    // Takes in a regular file of at least `along` bytes on a thread of its
    // own and returns at once, so that its text can be checked while the
    // rest of it comes in. bytes() has the file's size at once, and the
    // thread calls `arrived` after each piece with how many bytes are
    // there, and once more with SIZE_MAX when it ends, whether or not it
    // got them all. No byte may be read before `arrived` counted it.
    // finish() tells how it ended. Any other file is taken in whole before
    // this returns, as by read(), and `arrived` is not called.
    bool readAlong(const std::string& name, std::size_t along,
                   std::function<void(std::size_t)> arrived, QString& error,
                   const ReadLimits& limits = {});
    // Whether a reading begun by readAlong() has yet to be finish()ed.
    bool reading() const { return reader_.joinable(); }
    // Waits for a reading begun by readAlong() to end; true when it took in
    // the whole file unchanged. Otherwise puts the reason into `error`; and
    // bytes that were read are freed, as read() would. True when nothing is
    // being read.
    bool finish(QString& error);

    std::string_view bytes() const { return {data_.get(), size_}; }
    // After a failed read() or finish(): why.
    Failure failure() const { return failure_; }
    bool changed() const { return failure_ == Failure::Changed; }
    // Frees the bytes.
    void clear();

  private:
    // Memory for the bytes, not zeroed. Large buffers are whole huge pages
    // where the system allows them (tavrik/memory.h): touching 100 MB of
    // small pages costs tens of thousands of page faults, more than the
    // check itself.
    struct Release {
        bool large = false;  // allocateLarge(), else new[]
        std::size_t size = 0;
        void operator()(char* p) const;
    };
    using Buffer = std::unique_ptr<char[], Release>;
    static Buffer allocate(std::size_t size);

    bool open(const std::string& name, QString& error, const ReadLimits& limits,
              std::size_t along = SIZE_MAX, std::function<void(std::size_t)> arrived = {});
    bool fail(Failure failure, const QString& reason, QString& error);
    // How a reading ended: a system error number, or a file that changed.
    struct Ending {
        int error = 0;
        Failure failure = Failure::None;
    };
    static Ending readInto(int fd, char* buffer, std::size_t expected, const timespec& modified,
                           const std::function<void(std::size_t)>& arrived,
                           const std::atomic<bool>* cancel);
    bool ended(const Ending& ending, QString& error);
    bool readStream(int fd, const ReadLimits& limits, QString& error);

    Buffer data_{nullptr, Release{}};
    std::size_t size_ = 0;
    Failure failure_ = Failure::None;
    // A reading begun by readAlong(), and how it ended (set by its thread).
    std::thread reader_;
    Ending ending_;
};

}  // namespace tavrik::files
