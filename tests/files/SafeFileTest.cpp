// Writing files safely: what each kind of target becomes, and that a failed
// write keeps the old file. Every special file is a node the test makes.
#include "SafeFile.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <csignal>
#include <cstring>
#include <string>

namespace {

using tavrik::files::SafeFile;
using tavrik::files::writeFileSafely;

std::string native(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

void writeFile(const std::string& path, std::string_view bytes, mode_t mode = 0644) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, mode);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
    ::chmod(path.c_str(), mode);
}

std::string readFile(const std::string& path) {
    std::string bytes;
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) {
        return "<missing>";
    }
    char chunk[4096];
    for (ssize_t got; (got = ::read(fd, chunk, sizeof chunk)) > 0;) {
        bytes.append(chunk, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return bytes;
}

struct stat statusOf(const std::string& path) {
    struct stat status {};
    ::lstat(path.c_str(), &status);
    return status;
}

// The names in a folder, hidden ones too: no temporary file may stay.
QStringList namesIn(const QString& folder) {
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

class SafeFileTest : public ::testing::Test {
  public:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        oldMask_ = ::umask(022);
    }
    void TearDown() override { ::umask(oldMask_); }
    std::string path(const char* name) const { return native(dir_.filePath(name)); }

    QTemporaryDir dir_;
    mode_t oldMask_ = 0;
};

// What a regular file, a missing one and links (relative, chained, to a
// file not there yet, to another folder) become; the old content and mode
// are replaced by the new content with the old mode.
TEST_F(SafeFileTest, WritesRegularFilesAndThroughLinks) {
    ASSERT_TRUE(QDir(dir_.path()).mkdir("other"));
    const struct {
        const char* name;
        void (*make)(const SafeFileTest&);
        const char* written;  // the path that must hold the new bytes
        mode_t mode;          // its mode afterwards
    } kCases[] = {
        {"new", [](const SafeFileTest&) {}, "new", 0644},
        {"old", [](const SafeFileTest& t) { writeFile(t.path("old"), "old bytes", 0640); }, "old",
         0640},
        {"link",
         [](const SafeFileTest& t) {
             writeFile(t.path("other/target"), "old bytes", 0600);
             ::symlink("other/target", t.path("link").c_str());
         },
         "other/target", 0600},
        {"chain",
         [](const SafeFileTest& t) {
             writeFile(t.path("other/end"), "old", 0664);
             ::symlink("end", t.path("other/middle").c_str());
             ::symlink("other/middle", t.path("chain").c_str());
         },
         "other/end", 0664},
        {"dangling",
         [](const SafeFileTest& t) { ::symlink("other/absent", t.path("dangling").c_str()); },
         "other/absent", 0644},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        c.make(*this);
        const bool link = S_ISLNK(statusOf(path(c.name)).st_mode);
        QString error;
        ASSERT_TRUE(writeFileSafely(dir_.filePath(c.name), "new bytes", error))
            << error.toStdString();
        EXPECT_EQ(readFile(path(c.written)), "new bytes");
        EXPECT_EQ(statusOf(path(c.written)).st_mode & 07777, c.mode);
        EXPECT_TRUE(S_ISREG(statusOf(path(c.written)).st_mode));
        EXPECT_EQ(S_ISLNK(statusOf(path(c.name)).st_mode), link) << "a link stays a link";
    }
    EXPECT_EQ(namesIn(dir_.path()),
              QStringList({"chain", "dangling", "link", "new", "old", "other"}));
    EXPECT_EQ(namesIn(dir_.filePath("other")), QStringList({"absent", "end", "middle", "target"}));
}

// A replaced file is a new file: another hard link keeps the old content.
TEST_F(SafeFileTest, HardLinksKeepTheOldContent) {
    writeFile(path("a"), "old");
    ASSERT_EQ(::link(path("a").c_str(), path("b").c_str()), 0);
    QString error;
    ASSERT_TRUE(writeFileSafely(dir_.filePath("a"), "new", error));
    EXPECT_EQ(readFile(path("a")), "new");
    EXPECT_EQ(readFile(path("b")), "old");
}

TEST_F(SafeFileTest, UncommittedLeavesTheTarget) {
    writeFile(path("a"), "old");
    {
        SafeFile file(dir_.filePath("a"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write("new"), 3);
    }
    EXPECT_EQ(readFile(path("a")), "old");
    EXPECT_EQ(namesIn(dir_.path()), QStringList("a"));
}

TEST_F(SafeFileTest, RefusesWhatCannotBeWritten) {
    ASSERT_TRUE(QDir(dir_.path()).mkdir("folder"));
    ::symlink("loop", path("loop").c_str());
    const struct {
        const char* name;
        const char* reason;
    } kCases[] = {
        {"folder", "is a directory"},
        {"missing/a", "No such file or directory"},
        {"loop", "Too many levels of symbolic links"},
        {"", "empty file name"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        QString error;
        EXPECT_FALSE(writeFileSafely(*c.name ? dir_.filePath(c.name) : QString(), "x", error));
        EXPECT_EQ(error.toStdString(), c.reason);
    }
    EXPECT_EQ(namesIn(dir_.path()), QStringList({"folder", "loop"}));
}

// A write that fails (here the process's file size limit, as a full disk
// would) fails the commit: the old file and its content stay, the
// temporary file goes, and the reason is the system's.
TEST_F(SafeFileTest, FailedWriteKeepsTheOldFile) {
    writeFile(path("a"), "old content");
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    SafeFile file(dir_.filePath("a"));
    const bool opened = file.open(QIODevice::WriteOnly);
    const std::string bytes(10000, 'x');
    const qint64 written = file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    const bool committed = file.commit();
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    ASSERT_TRUE(opened);
    EXPECT_EQ(written, -1);
    EXPECT_FALSE(committed);
    EXPECT_EQ(file.errorString().toStdString(), std::strerror(EFBIG));
    EXPECT_EQ(readFile(path("a")), "old content");
    EXPECT_EQ(namesIn(dir_.path()), QStringList("a"));
}

// A FIFO is written into, not replaced; with no reader it is refused at
// once unless the writer is to wait.
TEST_F(SafeFileTest, WritesIntoFifos) {
    ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
    QString error;
    EXPECT_FALSE(writeFileSafely(dir_.filePath("fifo"), "x", error));
    EXPECT_EQ(error.toStdString(), "no program reads from this FIFO");

    const int reader = ::open(path("fifo").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_TRUE(writeFileSafely(dir_.filePath("fifo"), "through the fifo", error))
        << error.toStdString();
    char got[64] = {};
    EXPECT_EQ(::read(reader, got, sizeof got), 16);
    EXPECT_STREQ(got, "through the fifo");
    ::close(reader);
    EXPECT_TRUE(S_ISFIFO(statusOf(path("fifo")).st_mode));
    EXPECT_EQ(namesIn(dir_.path()), QStringList("fifo"));
}

// Character devices are written straight into. The nodes are made here
// (the null and full devices' numbers), which takes the right to make them.
TEST_F(SafeFileTest, WritesIntoCharacterDevices) {
    if (::mknod(path("null").c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0 ||
        ::mknod(path("full").c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0) {
        GTEST_SKIP() << "cannot make device nodes here: " << std::strerror(errno);
    }
    QString error;
    EXPECT_TRUE(writeFileSafely(dir_.filePath("null"), "gone", error)) << error.toStdString();
    EXPECT_TRUE(S_ISCHR(statusOf(path("null")).st_mode));
    EXPECT_FALSE(writeFileSafely(dir_.filePath("full"), "no room", error));
    EXPECT_EQ(error.toStdString(), std::strerror(ENOSPC));
    EXPECT_TRUE(S_ISCHR(statusOf(path("full")).st_mode));
    EXPECT_EQ(namesIn(dir_.path()), QStringList({"full", "null"}));
}

}  // namespace
