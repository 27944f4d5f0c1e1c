// A corrected text written back into its file's bytes: the file's encoding,
// byte-order mark and line breaks kept, every unchanged line byte for byte.
#include <gtest/gtest.h>

#include <string>

#include "TextDecoding.h"
#include "TextRewrite.h"
#include "tavrik/fixes.h"

namespace {

using tavrik::files::Encoding;

struct RewriteCase {
    const char* name;
    std::string bytes;
    std::string expected;  // the file once its double spaces and trailing spaces are gone
};

void PrintTo(const RewriteCase& c, std::ostream* os) {
    *os << c.name;
}

class RewriteTest : public testing::TestWithParam<RewriteCase> {};

TEST_P(RewriteTest, KeepsEncodingAndBreaks) {
    const RewriteCase& c = GetParam();
    std::string storage;
    tavrik::files::DecodeReport report;
    const auto text = tavrik::files::decodeText(c.bytes, Encoding::Auto, storage, report);
    ASSERT_TRUE(text);
    const auto fixes = tavrik::proposeFixes(*text, {});
    std::string error;
    const auto changes = tavrik::files::fileChanges(c.bytes, report.encoding, *text, fixes, error);
    ASSERT_TRUE(changes) << error;
    EXPECT_EQ(tavrik::applyFixes(c.bytes, *changes), c.expected);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Files, RewriteTest, testing::Values(
    RewriteCase{"utf8_bom_crlf", "\xEF\xBB\xBF" "a  b\r\nc \r\n", "\xEF\xBB\xBF" "a b\r\nc\r\n"},
    RewriteCase{"utf8_mixed_breaks", "a  b\nc \rd\r\n e  f", "a b\nc\rd\r\n e f"},
    RewriteCase{"cp1251", "\xcf\xf0\xe8\xe2\xe5\xf2  \xec\xe8\xf0 \r\n\xa0x", "\xcf\xf0\xe8\xe2\xe5\xf2 \xec\xe8\xf0\r\n\xa0x"},
    RewriteCase{"utf16le_bom", std::string("\xFF\xFE" "a\0 \0 \0b\0\r\0\n\0", 14), std::string("\xFF\xFE" "a\0 \0b\0\r\0\n\0", 12)},
    RewriteCase{"utf16be_bom", std::string("\xFE\xFF\0a\0 \0 \0b\0 ", 12), std::string("\xFE\xFF\0a\0 \0b", 8)},
    // Bytes replaced on reading stay as they were on a line left alone.
    RewriteCase{"bad_byte_elsewhere", "\xD0\xBF\xD1\x80\xD0\xB8 \xff\r\nx  y", "\xD0\xBF\xD1\x80\xD0\xB8 \xff\r\nx y"}
));
// clang-format on

TEST(Rewrite, RefusesWhatCannotBeWrittenBackExactly) {
    std::string error;
    // A line whose bytes were replaced on reading is not rewritten.
    std::string storage;
    tavrik::files::DecodeReport report;
    const std::string bytes = "\xD0\xBF\xD1\x80\xD0\xB8\xff  x";
    const auto text = tavrik::files::decodeText(bytes, Encoding::Auto, storage, report);
    ASSERT_TRUE(text);
    EXPECT_FALSE(tavrik::files::fileChanges(bytes, report.encoding, *text,
                                            tavrik::proposeFixes(*text, {}), error));
    EXPECT_NE(error.find("line 1"), std::string::npos);
    // A character Windows-1251 has no byte for.
    const tavrik::Fix emoji{tavrik::FixKind::Quotes, 0, 1, "\xF0\x9F\x98\x80"};
    EXPECT_FALSE(tavrik::files::fileChanges("a", tavrik::files::TextEncoding::Windows1251, "a",
                                            {emoji}, error));
    EXPECT_NE(error.find("does not fit"), std::string::npos);
}

TEST(Rewrite, EncodesWhatCorrectionsWrite) {
    using tavrik::files::TextEncoding;
    // No-break space, em dash, guillemets and low and high quotes.
    const std::string marks = "\xC2\xA0\xE2\x80\x94\xC2\xAB\xC2\xBB\xE2\x80\x9E\xE2\x80\x9C";
    EXPECT_EQ(tavrik::files::encodeText(marks, TextEncoding::Windows1251),
              "\xA0\x97\xAB\xBB\x84\x93");
    EXPECT_EQ(tavrik::files::encodeText("\xF0\x9F\x98\x80", TextEncoding::Utf16Le),
              std::string("\x3D\xD8\x00\xDE", 4));
}

}  // namespace
