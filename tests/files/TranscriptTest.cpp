// A large file checked while it is still being read: the check comes to what
// a check of the file read whole comes to, and a file that turns out to need
// decoding, or not to be readable as asked, ends as a whole read ends.
#include "Transcript.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <QTemporaryDir>

#include <optional>
#include <string>

namespace {

using tavrik::files::Encoding;
using tavrik::files::Transcript;

void writeFile(const std::string& path, std::string_view bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
}

// A transcript of some 20 MB: large enough to be read along its check.
std::string largeTranscript() {
    std::string text;
    char line[96];
    for (int i = 0; text.size() < (std::size_t{20} << 20); ++i) {
        const int seconds = (i * 7) % 86400;
        const int length =
            std::snprintf(line, sizeof line, "%02d:%02d:%02d Строка (номер) «%d» текста.\r\n",
                          seconds / 3600, seconds / 60 % 60, seconds % 60, i);
        text.append(line, static_cast<std::size_t>(length));
    }
    return text;
}

TEST(TranscriptAlong, EndsAsAWholeRead) {
    const std::string large = largeTranscript();
    struct Case {
        const char* name;
        std::string file;  // its name in the folder
        std::string bytes;
        Encoding encoding;
        bool arrives;  // whether the check runs while the file is read
        bool givesUp;  // whether that check is given up
    };
    const Case cases[] = {
        {"plain UTF-8", "a.txt", large, Encoding::Auto, true, false},
        {"asked as UTF-8", "a.txt", large, Encoding::Utf8, true, false},
        {"byte-order mark", "a.txt", "\xEF\xBB\xBF" + large, Encoding::Auto, true, false},
        {"Windows-1251 at the end", "a.txt", large + "\xD2\xE5\xEA\xF1\xF2\r\n", Encoding::Auto,
         true, true},
        {"a lone LF at the end", "a.txt", large + "a\nb\r\n", Encoding::Auto, true, true},
        {"a lone CR at the very end", "a.txt", large + "\r", Encoding::Auto, true, true},
        {"not UTF-8, asked as UTF-8", "a.txt", large + "\xFF", Encoding::Utf8, true, true},
        {"asked as Windows-1251", "a.txt", large, Encoding::Windows1251, false, false},
        {"UTF-16", "a.txt", "\xFF\xFE" + large, Encoding::Auto, false, false},
        {"a document by its name", "a.docx", large, Encoding::Auto, false, false},
        {"a small file", "a.txt", large.substr(0, 4000), Encoding::Auto, false, false},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = tavrik::files::nativeFileName(dir.filePath(c.file.c_str()));
        writeFile(path, c.bytes);

        Transcript whole;
        QString wholeError;
        const bool wholeRead = whole.read(path, c.encoding, wholeError);

        Transcript along;
        QString error;
        bool read = along.start(path, c.encoding, error);
        EXPECT_EQ(along.arrival() != nullptr, c.arrives);
        std::optional<tavrik::CheckResult> checked;
        bool gaveUp = false;
        if (read && along.arrival() != nullptr) {
            try {
                checked = tavrik::runCheckOnView(along.text(), {}, {}, *along.arrival());
            } catch (const tavrik::files::TextGivenUp&) {
                gaveUp = true;
            }
        }
        if (read) {
            read = along.finish(error);
        }
        EXPECT_EQ(gaveUp, c.givesUp);
        ASSERT_EQ(read, wholeRead);
        EXPECT_EQ(error, wholeError);
        if (!read) {
            continue;
        }
        EXPECT_EQ(along.text(), whole.text());
        EXPECT_EQ(along.warnings(), whole.warnings());
        EXPECT_EQ(along.encoding(), whole.encoding());
        if (checked) {
            const tavrik::CheckResult expected = tavrik::runCheckOnView(whole.text(), {});
            EXPECT_EQ(checked->outcome, expected.outcome);
            EXPECT_EQ(checked->values, expected.values);
            EXPECT_EQ(checked->scan, expected.scan);
            EXPECT_EQ(checked->rowCount(), expected.rowCount());
            EXPECT_EQ(checked->cell(checked->rowCount() - 1, 0),
                      expected.cell(expected.rowCount() - 1, 0));
        }
    }
}

// A check that ends early (an exception of its own) leaves nothing behind:
// the reading is waited for when the transcript goes.
TEST(TranscriptAlong, GoesWhileStillReading) {
    QTemporaryDir dir;
    const std::string path = tavrik::files::nativeFileName(dir.filePath("a.txt"));
    writeFile(path, largeTranscript());
    for (int i = 0; i < 3; ++i) {
        Transcript along;
        QString error;
        ASSERT_TRUE(along.start(path, Encoding::Auto, error));
        ASSERT_NE(along.arrival(), nullptr);
        EXPECT_GE(along.arrival()->waitFor(1000), 1000U);
    }
}

}  // namespace
