// Reading a whole file into memory, and file names as the system holds them.
//
// The file is read (not mapped): a mapped file that another program shrinks
// kills the reader with SIGBUS on the next access, whereas a read just comes
// up short. A file that changes while it is read (shorter or longer than it
// was when opened, or modified) is an error, never half a text.
#pragma once

#include <memory>
#include <string>
#include <string_view>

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

class FileContent {
  public:
    FileContent() = default;

    // Reads the file `name` ("-": standard input) whole. On failure returns
    // false and puts a reason (without the file name) into `error`.
    bool read(const std::string& name, QString& error);

    std::string_view bytes() const { return {data_.get(), size_}; }
    // After a failed read(): whether the file changed while it was read.
    bool changed() const { return changed_; }
    // Frees the bytes.
    void clear();

  private:
    // Memory for the bytes, not zeroed. Large buffers are mapped with huge
    // pages where the system allows them: touching 100 MB of small pages
    // costs tens of thousands of page faults, more than the check itself.
    struct Release {
        std::size_t mapped;  // 0: allocated with new[]
        void operator()(char* p) const;
    };
    using Buffer = std::unique_ptr<char[], Release>;
    static Buffer allocate(std::size_t size);

    bool readStream(int fd, QString& error);

    Buffer data_{nullptr, Release{0}};
    std::size_t size_ = 0;
    bool changed_ = false;
};

}  // namespace tavrik::files
