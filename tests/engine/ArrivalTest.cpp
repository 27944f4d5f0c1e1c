// A check of a text that is still arriving reads each byte only after it
// has arrived, and comes to the very result of a check of the whole text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "ReferenceModel.h"
#include "SplitTexts.h"
#include "tavrik/engine.h"

namespace {

using tavrik::CheckOptions;

// Hands the text over `step` bytes at a time, as a reading thread would,
// and the rest at once when the check asks for more than `wholeAfter`.
// Until then its place holds bytes that would change the outcome if the
// check read them: unpaired marks, timecodes, double spaces, bad UTF-8.
class Trickle : public tavrik::TextArrival {
  public:
    Trickle(std::string_view text, std::size_t step,
            std::size_t wholeAfter = static_cast<std::size_t>(-1))
        : text_(text), step_(step), wholeAfter_(wholeAfter) {
        const std::string_view junk = "(«00:00:00  99:99:99\r\n\xD0 ";
        buffer_.resize(text.size());
        for (std::size_t i = 0; i < buffer_.size(); ++i) {
            buffer_[i] = junk[i % junk.size()];
        }
    }
    std::string_view place() const { return buffer_; }

    std::size_t waitFor(std::size_t end) override {
        EXPECT_LE(end, text_.size());
        if (end > wholeAfter_) {
            end = text_.size();
        }
        while (there_ < end) {
            const std::size_t n = std::min(step_, text_.size() - there_);
            std::memcpy(buffer_.data() + there_, text_.data() + there_, n);
            there_ += n;
        }
        return there_;
    }

  private:
    std::string_view text_;
    std::size_t step_;
    std::size_t wholeAfter_;
    std::string buffer_;
    std::size_t there_ = 0;
};

TEST(ArrivingText, ChecksAsTheWholeText) {
    const std::vector<std::string> tokens = {
        "00:00:10", "12:34", "23:59:59", "00.00.05", "01-02-03", "24:00:00", ":", ".", "-",
        "7",        "0",     "  ",       " ",        "\r\n",     "\n",       "(", ")", "«",
        "»",        "…",     "а",        "😀",        "\xC2",     "\x80",     "!", "x"};
    std::mt19937 random(777);
    for (int iteration = 0; iteration < 600; ++iteration) {
        std::string text;
        // Up to a few dozen blocks of 64 bytes, and texts shorter than one.
        const std::size_t count = iteration % 5 == 0 ? random() % 8 : random() % 400;
        for (std::size_t k = 0; k < count; ++k) {
            text += tokens[random() % tokens.size()];
        }
        const auto separator = static_cast<tavrik::Separator>(random() % 3);
        const CheckOptions options{separator, random() % 4 == 0,
                                   static_cast<std::int32_t>(random() % 200) - 50};
        for (const std::size_t step :
             {std::size_t{1}, std::size_t{13}, std::size_t{64}, std::size_t{1000}}) {
            Trickle arrival(text, step);
            const tavrik::CheckResult result =
                tavrik::runCheckOnView(arrival.place(), options, {}, arrival);
            ASSERT_EQ(reference::compare(text, options, result), "")
                << "step " << step << ": " << testing::PrintToString(text);
        }
    }
}

// Once the whole text is there, what is left of it is read in two parts
// at once (here for any length; in use from 2 MiB on), split at a
// group of 4 KiB: the parts join as if one pass had read it all. Texts of
// 8 to 28 KiB, dense in timecodes, marks and line breaks, arriving whole
// at different points of the check.
TEST(ArrivingText, RestSplitOnceThereChecksAsTheWholeText) {
    const splitting::EveryTextSplit split;
    std::mt19937 random(9191);
    for (int iteration = 0; iteration < 40; ++iteration) {
        const std::string text = splitting::denseText(random);
        const std::size_t size = text.size();
        const auto separator = static_cast<tavrik::Separator>(random() % 3);
        const CheckOptions options{separator, random() % 4 == 0,
                                   static_cast<std::int32_t>(random() % 200) - 50};
        for (const std::size_t wholeAfter : {std::size_t{0}, std::size_t{700}, size / 3}) {
            Trickle arrival(text, 64, wholeAfter);
            const tavrik::CheckResult result =
                tavrik::runCheckOnView(arrival.place(), options, {}, arrival);
            ASSERT_EQ(reference::compare(text, options, result), "")
                << "whole after " << wholeAfter << ": " << testing::PrintToString(text);
        }
    }
}

// The reader gives up (the file turned out not to be plain UTF-8, or could
// not be read to its end): its exception ends the check.
TEST(ArrivingText, GivingUpEndsTheCheck) {
    struct GiveUp : tavrik::TextArrival {
        std::size_t waitFor(std::size_t end) override {
            if (end > 64) {
                throw std::runtime_error("given up");
            }
            return 64;
        }
    } arrival;
    std::string text;
    for (int i = 0; i < 100; ++i) {
        text += "00:00:0" + std::to_string(i % 10) + " текст.\r\n";
    }
    EXPECT_THROW(tavrik::runCheckOnView(text, CheckOptions{}, {}, arrival), std::runtime_error);
}

}  // namespace
