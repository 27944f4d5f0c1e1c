// Reading a whole file into memory, and file names as the system holds them.
//
// A file is read into fresh memory (read()) or mapped (map()). Reading pays
// for the memory: the system zeroes each new page before the read fills it,
// which huge pages make cheap. A mapping shares the pages the system already
// holds for the file, but costs a page-table entry for each 4 KiB of it on
// first touch, which on a virtual machine can cost more than the zeroing and
// the copy together; and a mapped file that another program shrinks raises
// SIGBUS on the next access, which MappingGuard.h turns into zeros and a
// note instead of the end of the process. readOrMap() maps only what would
// not fit into memory beside its check.
//
// Either way, a file that changes while it is read (shorter or longer than
// it was when opened, or modified) is an error, never half a text: read()
// finds out before it returns; after map(), the bytes are read later, so
// the caller asks intact() once it has read them.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include <QString>

#include "MappingGuard.h"

namespace tavrik::files {

// A file name as bytes, as the system takes it: the window's QString names
// become UTF-8 (QFile::encodeName), and tavrik-check keeps the bytes of its
// command line exactly, also when they are not UTF-8.
std::string nativeFileName(const QString& name);

// A command-line argument as a QString that keeps its bytes: valid UTF-8
// decoded, each byte that is not valid UTF-8 held as a lone surrogate
// U+DC80..U+DCFF, which nativeFileName() turns back into that byte.
QString argumentFromBytes(std::string_view bytes);

class FileContent {
  public:
    FileContent() = default;
    ~FileContent();
    FileContent(const FileContent&) = delete;
    FileContent& operator=(const FileContent&) = delete;

    // Reads the file `name` ("-": standard input) whole. On failure returns
    // false and puts a reason (without the file name) into `error`.
    bool read(const std::string& name, QString& error);
    // The same, mapping a regular file instead of reading it; standard
    // input, pipes and devices are read as by read(). The bytes stay mapped
    // until clear() or the next read.
    bool map(const std::string& name, QString& error);
    // As read(), but maps a regular file larger than half the machine's
    // memory: a copy of it would not leave room for its check.
    bool readOrMap(const std::string& name, QString& error);
    // Takes in a regular file of at least `along` bytes on a thread of its
    // own and returns at once, so that its text can be checked while the
    // rest of it comes in: the file is mapped and the thread has its pages
    // mapped in a piece at a time (or, when it cannot be mapped, reads it
    // into memory). bytes() has the file's size at once, and the thread
    // calls `arrived` after each piece with how many bytes are there, and
    // once more with SIZE_MAX when it ends, whether or not it got them all.
    // No byte may be read before `arrived` counted it. finish() tells how
    // it ended; for a mapped file, intact() goes on telling afterwards. Any
    // other file is taken in whole before this returns, as by readOrMap(),
    // and `arrived` is not called.
    bool readAlong(const std::string& name, std::size_t along,
                   std::function<void(std::size_t)> arrived, QString& error);
    // Whether a reading begun by readAlong() has yet to be finish()ed.
    bool reading() const { return reader_.joinable(); }
    // Waits for a reading begun by readAlong() to end; true when it took in
    // the whole file unchanged. Otherwise puts the reason into `error`; and
    // bytes that were read are freed, as read() would. True when nothing is
    // being read.
    bool finish(QString& error);
    // Whether the file is still as it was when mapped: no access to its
    // bytes found the file shorter, and its size and modification time are
    // unchanged. Otherwise sets changed() and puts the reason into `error`.
    // Always true for bytes that were read (read() checked them).
    bool intact(QString& error);

    std::string_view bytes() const { return {data_.get(), size_}; }
    // After a failed read(), map() or intact(): whether the file changed
    // while it was read.
    bool changed() const { return changed_; }
    // Frees the bytes (unmaps them).
    void clear();

  private:
    // Memory for the bytes, not zeroed. Large buffers are whole huge pages
    // where the system allows them (tavrik/memory.h): touching 100 MB of
    // small pages costs tens of thousands of page faults, more than the
    // check itself.
    struct Release {
        enum class From : std::uint8_t { Heap, Large, File };
        From from = From::Heap;  // new[], allocateLarge() or a mapping of the file
        std::size_t size = 0;
        void operator()(char* p) const;
    };
    using Buffer = std::unique_ptr<char[], Release>;
    static Buffer allocate(std::size_t size);

    // Read: into memory; Map: mapped; MapLarge: readOrMap(); Along:
    // readAlong() for a file of at least `along` bytes, readOrMap() else.
    enum class Way : std::uint8_t { Read, Map, MapLarge, Along };
    bool open(const std::string& name, Way way, QString& error, std::size_t along = 0,
              std::function<void(std::size_t)> arrived = {});
    void takeAlong(int fd, std::size_t size, const timespec& modified,
                   std::function<void(std::size_t)> arrived);
    bool readRegular(int fd, std::size_t expected, const timespec& modified, QString& error);
    // How a reading ended: a system error number, or a file that changed.
    struct Ending {
        int error = 0;
        bool changed = false;
    };
    static Ending readInto(int fd, char* buffer, std::size_t expected, const timespec& modified,
                           const std::function<void(std::size_t)>& arrived);
    bool ended(const Ending& ending, QString& error);
    bool mapRegular(int fd, std::size_t size, const timespec& modified);
    bool readStream(int fd, QString& error);

    Buffer data_{nullptr, Release{}};
    std::size_t size_ = 0;
    bool changed_ = false;
    // While the bytes are mapped: the guard of the mapping, and the open
    // file with the modification time it had, to compare with afterwards.
    std::unique_ptr<MappingGuard> guard_;
    int mappedFile_ = -1;
    timespec mappedTime_{};
    // A reading begun by readAlong(), and how it ended (set by its thread).
    std::thread reader_;
    Ending ending_;
};

}  // namespace tavrik::files
