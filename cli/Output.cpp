/*
 * Turns numbers into decimal text for the buffer and empties that buffer into the C stream, where
 * one failure stops all later writes.
 */
#include "Output.h"

#include <charconv>

namespace tavrik::cli {

Output& Output::operator<<(long long number) {
    char digits[24];
    const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, number);
    (void)ec;  // 24 characters hold every long long
    return *this << std::string_view(digits, static_cast<std::size_t>(end - digits));
}

bool Output::flush() {
    if (!buffer_.empty() && !failed_) {
        if (std::fwrite(buffer_.data(), 1, buffer_.size(), stream_) != buffer_.size()) {
            failed_ = true;
        }
    }
    // Emptied even after a failure, so output that cannot be written doesn't pile up.
    buffer_.clear();
    if (!failed_ && std::fflush(stream_) != 0) {
        failed_ = true;
    }
    return !failed_;
}

}  // namespace tavrik::cli
