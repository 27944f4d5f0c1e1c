// Reading files whole, read or mapped: regular files, pipes, errors, files
// that change while mapped, and names that are not UTF-8.
#include "FileReader.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QTemporaryDir>

#include <csignal>
#include <functional>
#include <string>

namespace {

using tavrik::files::FileContent;

// The two ways to take a file in.
using Way = bool (FileContent::*)(const std::string&, QString&);
const struct {
    const char* name;
    Way way;
} kWays[] = {{"read", &FileContent::read},
             {"map", &FileContent::map},
             {"readOrMap", &FileContent::readOrMap}};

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
            ASSERT_TRUE((content.*way.way)(path, error)) << way.name << error.toStdString();
            EXPECT_EQ(content.bytes(), bytes) << way.name;
            EXPECT_TRUE(content.intact(error)) << way.name;
        }
    }
}

// Mapping a pipe falls back to reading it.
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
    EXPECT_TRUE(content.map(path, error)) << error.toStdString();  // read, as no pipe maps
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
            EXPECT_FALSE((content.*way.way)(c.name, error)) << way.name << c.name;
            EXPECT_EQ(error.toStdString(), c.error) << way.name << c.name;
        }
    }
}

// A mapped file that another program changes is reported as changed once
// its bytes have been read; one that shrank reads as zeros past its new end
// instead of ending the process with SIGBUS.
TEST(FileReader, MappedFileThatChangesIsReported) {
    QTemporaryDir dir;
    const std::string path = tavrik::files::nativeFileName(dir.filePath("m.txt"));
    const std::size_t size = 5 * 4096 + 17;
    const struct {
        const char* what;
        void (*change)(const std::string& path);
    } cases[] = {
        {"cut to a part of its first page",
         [](const std::string& p) { ASSERT_EQ(::truncate(p.c_str(), 100), 0); }},
        {"emptied", [](const std::string& p) { ASSERT_EQ(::truncate(p.c_str(), 0), 0); }},
        {"cut after two pages",
         [](const std::string& p) { ASSERT_EQ(::truncate(p.c_str(), 2 * 4096), 0); }},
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
        {"grown", [](const std::string& p) { ASSERT_EQ(::truncate(p.c_str(), 3 * 4096 * 4), 0); }},
    };
    // Mapped at once, or taken in along a check (which maps it too, and
    // ends once its thread has mapped every page in).
    const auto along = [](FileContent& content, const std::string& p, QString& error) {
        return content.readAlong(
                   p, 0, [](std::size_t) {}, error) &&
               content.reading() && content.finish(error);
    };
    const auto mapped = [](FileContent& content, const std::string& p, QString& error) {
        return content.map(p, error);
    };
    for (const auto& c : cases) {
        for (const auto& take :
             {std::function<bool(FileContent&, const std::string&, QString&)>(mapped),
              std::function<bool(FileContent&, const std::string&, QString&)>(along)}) {
            writeFile(path, std::string(size, 'x'));
            FileContent content;
            QString error;
            ASSERT_TRUE(take(content, path, error)) << c.what;
            ASSERT_TRUE(content.intact(error)) << c.what;
            c.change(path);
            std::size_t xs = 0;
            for (const char byte : content.bytes()) {  // faults past the new end, if shorter
                xs += byte == 'x' ? 1 : 0;
            }
            EXPECT_LE(xs, size) << c.what;
            EXPECT_FALSE(content.intact(error)) << c.what;
            EXPECT_TRUE(content.changed()) << c.what;
            EXPECT_EQ(error.toStdString(), "the file changed while it was read") << c.what;
        }
    }
}

// A SIGBUS that is not a mapped file's goes where it went before: the
// previous handler gets it, or the process ends by it. And once the last
// mapping goes, the previous handler is back.
void faultOutsideTheMapping(const std::string& folder, void (*previous)(int)) {
    struct sigaction action {};
    action.sa_handler = previous;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGBUS, &action, nullptr);

    writeFile(folder + "/guarded.txt", std::string(8192, 'g'));
    FileContent guarded;
    QString error;
    if (!guarded.map(folder + "/guarded.txt", error)) {
        std::_Exit(3);
    }
    // A mapping of our own, unguarded, of a file that then shrinks.
    writeFile(folder + "/other.txt", std::string(8192, 'o'));
    const int fd = ::open((folder + "/other.txt").c_str(), O_RDONLY);
    void* other = ::mmap(nullptr, 8192, PROT_READ, MAP_PRIVATE, fd, 0);
    if (other == MAP_FAILED ||
        ::ftruncate(::open((folder + "/other.txt").c_str(), O_WRONLY), 0) != 0) {
        std::_Exit(4);
    }
    const volatile char* bytes = static_cast<const char*>(other);
    std::_Exit(bytes[4096] == 'o' ? 5 : 6);  // the read must fault
}

void exitFromHandler(int) {
    std::_Exit(42);
}

TEST(FileReaderDeathTest, FaultsOutsideTheMappingAreNotSwallowed) {
    QTemporaryDir dir;
    const std::string folder = tavrik::files::nativeFileName(dir.path());
    EXPECT_EXIT(faultOutsideTheMapping(folder, SIG_DFL), testing::KilledBySignal(SIGBUS), "");
    EXPECT_EXIT(faultOutsideTheMapping(folder, exitFromHandler), testing::ExitedWithCode(42), "");

    struct sigaction mine {};
    mine.sa_handler = exitFromHandler;
    sigemptyset(&mine.sa_mask);
    struct sigaction before {};
    ASSERT_EQ(::sigaction(SIGBUS, &mine, &before), 0);
    {
        writeFile(folder + "/a.txt", "abc");
        FileContent content;
        QString error;
        ASSERT_TRUE(content.map(folder + "/a.txt", error));
        struct sigaction during {};
        ::sigaction(SIGBUS, nullptr, &during);
        EXPECT_NE(during.sa_handler, &exitFromHandler);
    }
    struct sigaction after {};
    ::sigaction(SIGBUS, &before, &after);
    EXPECT_EQ(after.sa_handler, &exitFromHandler);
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
