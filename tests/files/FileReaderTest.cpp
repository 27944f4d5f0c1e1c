// Reading files whole: regular files, pipes, errors, and names that are not
// UTF-8.
#include "FileReader.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QTemporaryDir>

#include <string>

namespace {

using tavrik::files::FileContent;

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
    for (const std::string& bytes : {std::string(), std::string("abc"), big}) {
        writeFile(path, bytes);
        FileContent content;
        QString error;
        ASSERT_TRUE(content.read(path, error)) << error.toStdString();
        EXPECT_EQ(content.bytes(), bytes);
    }
}

TEST(FileReader, ReadsPipes) {
    QTemporaryDir dir;
    const std::string path = tavrik::files::nativeFileName(dir.filePath("fifo"));
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    const std::string bytes(2 * 1024 * 1024 + 3, 'p');  // more than a pipe holds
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
    for (const auto& c : cases) {
        FileContent content;
        QString error;
        EXPECT_FALSE(content.read(c.name, error)) << c.name;
        EXPECT_EQ(error.toStdString(), c.error) << c.name;
    }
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
