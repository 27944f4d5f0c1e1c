// Buffered byte output to a C stream. Reports go out as UTF-8 bytes as they
// are built; a QTextStream would route every byte through QString.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace tavrik::cli {

class Output {
  public:
    explicit Output(std::FILE* stream) : stream_(stream) { buffer_.reserve(kFlushAt + 4096); }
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

  private:
    static constexpr std::size_t kFlushAt = std::size_t{1} << 20;
    std::FILE* stream_;
    std::string buffer_;
    bool failed_ = false;
};

}  // namespace tavrik::cli
