/*
 * Gathers bytes in one buffer and passes them to whichever of the three targets the constructor
 * set. The first failure is final: later flushes write nothing and return false.
 */
#include "Output.h"

#include <QIODevice>
#include <cerrno>
#include <charconv>

namespace tavrik::reports {

Output::Output(std::FILE* stream) : stream_(stream) {
    // The spare 4096 bytes let a short text cross the flush mark without reallocation.
    buffer_.reserve(kFlushAt + 4096);
}

Output::Output(QIODevice& device) : device_(&device) {
    buffer_.reserve(kFlushAt + 4096);
}

Output::Output(std::string& target) : target_(&target) {}

Output& Output::operator<<(long long number) {
    char digits[24];
    const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, number);
    (void)ec;  // 24 characters hold every long long
    return *this << std::string_view(digits, static_cast<std::size_t>(end - digits));
}

bool Output::flush() {
    if (!buffer_.empty() && !failed_) {
        if (target_ != nullptr) {
            target_->append(buffer_);
        } else if (device_ != nullptr) {
            const auto size = static_cast<qint64>(buffer_.size());
            if (device_->write(buffer_.data(), size) != size) {
                failed_ = true;
            }
        } else if (std::fwrite(buffer_.data(), 1, buffer_.size(), stream_) != buffer_.size()) {
            failed_ = true;
            // Read at once, before another call can change errno.
            streamError_ = errno;
        }
    }
    // Cleared after a failure too, or the buffer would keep growing.
    buffer_.clear();
    // fwrite may leave bytes in the C library's buffer, so an error can first show here.
    if (!failed_ && stream_ != nullptr && std::fflush(stream_) != 0) {
        failed_ = true;
        streamError_ = errno;
    }
    return !failed_;
}

}  // namespace tavrik::reports
