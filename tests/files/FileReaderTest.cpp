// Reading files whole, at once or along a check: regular files, pipes,
// errors, files that change while read, the bounds on what is read, and
// names that are not UTF-8.
#include "FileReader.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QTemporaryDir>

#include <atomic>
#include <csignal>
#include <functional>
#include <string>

namespace {

using tavrik::files::FileContent;

// The two ways to take a file in: at once, and along a check (on a thread
// of its own, then finished).
using Way = bool (*)(FileContent&, const std::string&, QString&);
const struct {
    const char* name;
    Way way;
} kWays[] = {
    {"read",
     [](FileContent& c, const std::string& name, QString& error) { return c.read(name, error); }},
    {"along",
     [](FileContent& c, const std::string& name, QString& error) {
         return c.readAlong(
                    name, 0, [](std::size_t) {}, error) &&
                c.finish(error);
     }},
};

void writeFile(const std::string& path, std::string_view bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
}

TEST(FileReader, ReadsRegularFilesWhole) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = tavrik::files::nativeFileName(dir.filePath("a.txt"));
    std::string big(3 * 1024 * 1024 + 7, 'x');
    big[12345] = '\0';
    for (const auto& way : kWays) {
        for (const std::string& bytes : {std::string(), std::string("abc"), big}) {
            writeFile(path, bytes);
            FileContent content;
            QString error;
            ASSERT_TRUE(way.way(content, path, error)) << way.name << error.toStdString();
            EXPECT_EQ(content.bytes(), bytes) << way.name;
        }
    }
}

// A pipe is read to its end, through every move to a larger buffer.
TEST(FileReader, ReadsPipes) {
    QTemporaryDir dir;
    const std::string path = tavrik::files::nativeFileName(dir.filePath("fifo"));
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    // More than a pipe holds, and than the first few buffers a stream is
    // read into: every byte must come through each move to a larger one.
    std::string bytes(9 * 1024 * 1024 + 3, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<char>('a' + (i * 7 + i / 4099) % 26);
    }
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int fd = ::open(path.c_str(), O_WRONLY);
        std::size_t done = 0;
        while (fd >= 0 && done < bytes.size()) {
            const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
            if (n <= 0) {
                break;
            }
            done += static_cast<std::size_t>(n);
        }
        ::_exit(done == bytes.size() ? 0 : 1);
    }
    FileContent content;
    QString error;
    EXPECT_TRUE(content.read(path, error)) << error.toStdString();
    EXPECT_EQ(content.bytes().size(), bytes.size());
    EXPECT_TRUE(content.bytes() == bytes);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_EQ(status, 0);
}

TEST(FileReader, Errors) {
    QTemporaryDir dir;
    const std::string missing = tavrik::files::nativeFileName(dir.filePath("missing.txt"));
    const std::string folder = tavrik::files::nativeFileName(dir.path());
    const struct {
        std::string name;
        const char* error;
    } cases[] = {
        {missing, "No such file or directory"},
        {folder, "is a directory"},
        {"", "empty file name"},
    };
    for (const auto& way : kWays) {
        for (const auto& c : cases) {
            FileContent content;
            QString error;
            EXPECT_FALSE(way.way(content, c.name, error)) << way.name << c.name;
            EXPECT_EQ(error.toStdString(), c.error) << way.name << c.name;
        }
    }
}

// A file that another program changes while it is read along a check is
// reported as changed, never taken as half a text.
TEST(FileReader, FileThatChangesWhileReadIsReported) {
    QTemporaryDir dir;
    const std::string path = tavrik::files::nativeFileName(dir.filePath("m.txt"));
    const std::size_t size = (3 << 20) + 17;  // more than one piece of the reading
    const struct {
        const char* what;
        void (*change)(const std::string& path);
    } cases[] = {
        {"cut short", [](const std::string& p) { ASSERT_EQ(::truncate(p.c_str(), 100), 0); }},
        {"emptied", [](const std::string& p) { ASSERT_EQ(::truncate(p.c_str(), 0), 0); }},
        {"rewritten in place, same size",
         [](const std::string& p) {
             const int fd = ::open(p.c_str(), O_WRONLY);
             ASSERT_GE(fd, 0);
             ASSERT_EQ(::pwrite(fd, "y", 1, 3), 1);
             // A modification time of its own: a rewrite within one tick of
             // the clock would keep the old one.
             const timespec times[2] = {{0, UTIME_OMIT}, {12345, 0}};
             ASSERT_EQ(::futimens(fd, times), 0);
             ::close(fd);
         }},
        {"grown", [](const std::string& p) { ASSERT_EQ(::truncate(p.c_str(), 4 * size), 0); }},
    };
    for (const auto& c : cases) {
        writeFile(path, std::string(size, 'x'));
        FileContent content;
        QString error;
        bool changed = false;
        // Changed once the first piece is in, on the reading thread.
        ASSERT_TRUE(content.readAlong(
            path, 0,
            [&](std::size_t read) {
                if (!changed && read != SIZE_MAX) {
                    changed = true;
                    c.change(path);
                }
            },
            error))
            << c.what;
        EXPECT_FALSE(content.finish(error)) << c.what;
        EXPECT_TRUE(content.changed()) << c.what;
        EXPECT_EQ(error.toStdString(), "the file changed while it was read") << c.what;
        EXPECT_TRUE(content.bytes().empty()) << c.what;
    }
}

// What bounds a reading: only regular files where asked (a FIFO with no
// writer is refused at once, not waited on), the stream limit, a file
// larger than the memory, a cancel.
TEST(FileReader, ReadingsAreBounded) {
    QTemporaryDir dir;
    const std::string fifo = tavrik::files::nativeFileName(dir.filePath("fifo"));
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string huge = tavrik::files::nativeFileName(dir.filePath("huge"));
    writeFile(huge, "");
    const auto memory = static_cast<off_t>(::sysconf(_SC_PHYS_PAGES)) * ::sysconf(_SC_PAGESIZE);
    ASSERT_EQ(::truncate(huge.c_str(), memory), 0);  // sparse: no disk taken
    const std::string small = tavrik::files::nativeFileName(dir.filePath("small"));
    writeFile(small, std::string(100, 's'));

    std::atomic<bool> cancelled{true};
    using Failure = FileContent::Failure;
    const struct {
        const char* what;
        std::string name;
        tavrik::files::ReadLimits limits;
        Failure failure;
        const char* error;
    } cases[] = {
        {"FIFO, regular files only",
         fifo,
         {true},
         Failure::NotRegular,
         "not a regular file (a device, a FIFO or a socket)"},
        {"larger than half the memory", huge, {}, Failure::TooLarge, "too large to read"},
        {"cancelled",
         small,
         {false, tavrik::files::kDefaultStreamLimit, &cancelled},
         Failure::Cancelled,
         "cancelled"},
    };
    for (const auto& c : cases) {
        FileContent content;
        QString error;
        EXPECT_FALSE(content.read(c.name, error, c.limits)) << c.what;
        EXPECT_EQ(content.failure(), c.failure) << c.what;
        EXPECT_TRUE(error.startsWith(QString::fromUtf8(c.error)))
            << c.what << ": " << error.toStdString();
    }
}

// An endless stream stops at the limit, with a message naming it.
TEST(FileReader, StreamsStopAtTheLimit) {
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(pipeEnds[0]);
        const std::string chunk(65536, 'z');
        while (::write(pipeEnds[1], chunk.data(), chunk.size()) > 0) {
        }
        ::_exit(0);
    }
    ::close(pipeEnds[1]);
    FileContent content;
    QString error;
    tavrik::files::ReadLimits limits;
    limits.streamLimit = 5 << 20;
    EXPECT_FALSE(content.read("/dev/fd/" + std::to_string(pipeEnds[0]), error, limits));
    EXPECT_EQ(content.failure(), FileContent::Failure::TooLarge);
    EXPECT_EQ(error.toStdString(),
              "the stream goes on past 5242880 bytes, the most that is read "
              "from one (--max-size)");
    ::close(pipeEnds[0]);  // the writer ends on its broken pipe
    int status = 0;
    ::waitpid(child, &status, 0);
}

// Files the system makes as they are read say they are empty; they are
// read to their end.
TEST(FileReader, ReadsProcFiles) {
    FileContent content;
    QString error;
    ASSERT_TRUE(content.read("/proc/self/status", error)) << error.toStdString();
    EXPECT_NE(content.bytes().find("Pid:"), std::string_view::npos);
}

// Names given as bytes that are not UTF-8 survive the trip through QString
// and open the file they name.
TEST(FileNames, BytesThatAreNotUtf8AreKept) {
    const std::string names[] = {
        "plain.txt",
        "\xD0\xB8\xD0\xBC\xD1\x8F.txt",
        "name\xFF\xFE.txt",
        "\xCF\xF0\xE8.txt",
        "a\xED\xA0\x80z",  // an encoded surrogate is not UTF-8 either
        "\xF0\x9F\x98\x80\x80",
    };
    QTemporaryDir dir;
    const std::string folder = tavrik::files::nativeFileName(dir.path()) + "/";
    for (const std::string& name : names) {
        const QString kept = tavrik::files::argumentFromBytes(name);
        EXPECT_EQ(tavrik::files::nativeFileName(kept), name) << testing::PrintToString(name);
        writeFile(folder + name, name);
        FileContent content;
        QString error;
        ASSERT_TRUE(content.read(
            tavrik::files::nativeFileName(tavrik::files::argumentFromBytes(folder + name)), error))
            << testing::PrintToString(name);
        EXPECT_EQ(content.bytes(), name);
        ::unlink((folder + name).c_str());  // QTemporaryDir cannot name it to remove it
    }
    // Valid UTF-8 decodes as itself.
    EXPECT_EQ(tavrik::files::argumentFromBytes("\xD0\xB8\xD0\xBC\xD1\x8F"), QStringLiteral("имя"));
}

}  // namespace
