// Buffered byte output. Reports go out as UTF-8 bytes as they are built; a
// QTextStream would route every byte through QString. The bytes go to a C
// stream (tavrik-check's standard output), a QIODevice (a file the window
// saves) or a string (tests, and reports built in memory).
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

class QIODevice;

namespace tavrik::reports {

class Output {
  public:
    explicit Output(std::FILE* stream);
    explicit Output(QIODevice& device);
    explicit Output(std::string& target);
    ~Output() { flush(); }
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    Output& operator<<(std::string_view text) {
        buffer_.append(text);
        if (buffer_.size() >= kFlushAt) {
            flush();
        }
        return *this;
    }
    Output& operator<<(char c) {
        buffer_.push_back(c);
        return *this;
    }
    Output& operator<<(long long number);

    // Writes what is buffered; returns false once any write has failed.
    bool flush();
    bool failed() const { return failed_; }
    // The system's error number of a failed write to a C stream.
    int streamError() const { return streamError_; }

  private:
    static constexpr std::size_t kFlushAt = std::size_t{1} << 20;
    std::FILE* stream_ = nullptr;
    QIODevice* device_ = nullptr;
    std::string* target_ = nullptr;
    std::string buffer_;
    bool failed_ = false;
    int streamError_ = 0;
};

}  // namespace tavrik::reports
