// tavrik-engine-tool: writes a generated transcript to a file, or times one
// whole check of a file and reports its peak memory.
//
//   tavrik-engine-tool generate FILE MEGABYTES [--sep :|.|-] [--frames] [--seed N]
//   tavrik-engine-tool pathological FILE MEGABYTES KIND
//       KIND: quotes (unpaired «), brackets (unpaired "("), breaks (a line break
//       every three bytes), timecodes (one on every line), oneline (one line
//       without a break), spaces; each after two timecodes, so the check runs
//       to its end
//   tavrik-engine-tool check FILE [--sep :|.|-] [--frames] [--threshold N]
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "TextGenerator.h"
#include "tavrik/engine.h"

namespace {

// Returns 2, so that a caller can end with `return usage()`; main gives the same status for an
// exception, while 1 stands for a file that could not be read or written.
int usage() {
    std::cerr << "usage: tavrik-engine-tool generate FILE MEGABYTES [--sep :|.|-] [--frames] "
                 "[--seed N]\n"
                 "       tavrik-engine-tool pathological FILE MEGABYTES "
                 "quotes|brackets|breaks|timecodes|oneline|spaces\n"
                 "       tavrik-engine-tool check FILE [--sep :|.|-] [--frames] "
                 "[--threshold N]\n";
    return 2;
}

// One set of options serves both generate and check, and the defaults stand for what is not given.
// An option the command has no use for is accepted and ignored: check never reads `seed`, generate
// never reads `threshold`.
struct Args {
    char separator = ':';
    bool frames = false;
    std::uint32_t seed = 1;
    std::int32_t threshold = 60;
};

// Reads options from index `from` to the end. An unknown option, or one whose value is missing,
// gives false and may leave `out` half filled; a value that is no number throws from std::stoul or
// std::stol, which main catches.
bool parseOptions(const std::vector<std::string_view>& args, std::size_t from, Args& out) {
    for (std::size_t i = from; i < args.size(); ++i) {
        if (args[i] == "--frames") {
            out.frames = true;
        } else if (args[i] == "--sep" && i + 1 < args.size() && args[i + 1].size() == 1 &&
                   std::string_view(":.-").find(args[i + 1][0]) != std::string_view::npos) {
            // `++i` steps onto the value, so the loop does not take it for an option of its own.
            out.separator = args[++i][0];
        } else if (args[i] == "--seed" && i + 1 < args.size()) {
            out.seed = static_cast<std::uint32_t>(std::stoul(std::string(args[++i])));
        } else if (args[i] == "--threshold" && i + 1 < args.size()) {
            out.threshold = static_cast<std::int32_t>(std::stol(std::string(args[++i])));
        } else {
            return false;
        }
    }
    return true;
}

// The peak is a high-water mark of the whole process and never falls, so a reading before the
// check gives the level that the check starts from.
double peakRssMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB
}

// Writes a made text to `file`; 0, or 1 with a message when it cannot.
int writeText(const std::string& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.close();
    // Tested only after close(), which flushes what is still buffered; a full disk may show up
    // only there. A failed open ends here too.
    if (!out) {
        std::cerr << "cannot write " << file << "\n";
        return 1;
    }
    std::cout << "wrote " << text.size() << " bytes to " << file << "\n";
    return 0;
}

int generate(const std::string& file, std::size_t megabytes, const Args& args) {
    tavrik::bench::TranscriptShape shape;
    shape.separator = args.separator;
    shape.frameNumbers = args.frames;
    shape.seed = args.seed;
    const std::string text = tavrik::bench::makeTranscript(megabytes << 20, shape);
    return writeText(file, text);
}

// Texts that are all findings: the worst cases for the memory of a check.
int pathological(const std::string& file, std::size_t megabytes, std::string_view kind) {
    const std::size_t size = megabytes << 20;
    std::string text = "00:00:01 00:00:02\r\n";
    // The extra bytes leave room for the last timecode line, which may run past `size`, without
    // another allocation.
    text.reserve(size + 64);
    std::string_view unit;
    if (kind == "quotes") {
        unit = "«";
    } else if (kind == "brackets") {
        unit = "(";
    } else if (kind == "breaks") {
        unit = "a\r\n";
    } else if (kind == "oneline") {
        unit = "Слово (и «ещё» слово) ";
    } else if (kind == "spaces") {
        unit = " ";
    } else if (kind != "timecodes") {
        // "timecodes" passes through with `unit` still empty and needs its own branch below:
        // adding an empty unit would never reach `size`.
        return usage();
    }
    if (kind == "timecodes") {
        char line[16];
        for (std::size_t i = 0; text.size() < size; ++i) {
            const std::size_t s = i % 86400;
            std::snprintf(line, sizeof line, "%02zu:%02zu:%02zu\r\n", s / 3600, s / 60 % 60,
                          s % 60);
            text += line;
        }
    } else {
        // Adds whole units only, so a multi-byte character is never cut. The text may end a little
        // short: with 1 MB of the two-byte «, the 19 bytes at the start leave room for 524278 of
        // them, 1048575 bytes in all.
        while (text.size() + unit.size() <= size) {
            text += unit;
        }
    }
    return writeText(file, text);
}

int check(const std::string& file, const Args& args) {
    using Clock = std::chrono::steady_clock;
    // `start`, `loaded` and `done` separate the mapping from the check. MAP_POPULATE reads the
    // file in while mapping, so the disk's time falls mostly into the first part.
    const auto start = Clock::now();
    // The file is mapped, not copied: the check reads it in place, as grep
    // reads its input without keeping a second copy.
    const int fd = ::open(file.c_str(), O_RDONLY);
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0) {
        std::cerr << "cannot read " << file << "\n";
        return 1;
    }
    const auto size = static_cast<std::size_t>(info.st_size);
    // mmap() refuses a length of zero, so an empty file keeps a null pointer, which differs from
    // MAP_FAILED and becomes an empty view below.
    void* mapped =
        size == 0 ? nullptr : ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    ::close(fd);
    if (mapped == MAP_FAILED) {
        std::cerr << "cannot map " << file << "\n";
        return 1;
    }
    const std::string_view text(static_cast<const char*>(mapped), mapped ? size : 0);
    const double rssBefore = peakRssMegabytes();
    const auto loaded = Clock::now();

    tavrik::CheckOptions options;
    // Whatever is not '.' or '-' counts as a colon; parseOptions lets only the three separators
    // through.
    options.separator = args.separator == '.'   ? tavrik::Separator::Dot
                        : args.separator == '-' ? tavrik::Separator::Hyphen
                                                : tavrik::Separator::Colon;
    options.frameNumbers = args.frames;
    options.threshold = args.threshold;
    const tavrik::CheckResult result = tavrik::runCheckOnView(text, options);
    const auto done = Clock::now();

    const auto seconds = [](auto d) { return std::chrono::duration<double>(d).count(); };
    const double megabytes = static_cast<double>(text.size()) / (1 << 20);
    const double checkSeconds = seconds(done - loaded);
    std::printf("text            %.1f MB\n", megabytes);
    std::printf("outcome         %s\n",
                result.completed() ? "completed" : tavrik::stopMessage(result).c_str());
    std::printf("timecodes       %zu\n", result.timecodeCount());
    std::printf("rows            %zu\n", result.rowCount());
    std::printf("backward/long   %lld / %lld\n", static_cast<long long>(result.backwardCount),
                static_cast<long long>(result.longCount));
    std::printf("map file        %.3f s\n", seconds(loaded - start));
    std::printf("runCheck        %.3f s (%.0f MB/s)\n", checkSeconds, megabytes / checkSeconds);
    // The peak includes the pages of the mapped file, not just the check's own memory: 250 MB for
    // a text of 100 MB prints as 2.50x.
    std::printf("peak RSS        %.1f MB (%.2fx the text; %.1f MB with the file mapped)\n",
                peakRssMegabytes(), peakRssMegabytes() / megabytes, rssBefore);
    // Unmapped only after the report, the last use of `text` and `result`.
    if (mapped != nullptr) {
        ::munmap(mapped, size);
    }
    // A check that stopped early also ends with 0; only the outcome line tells it apart.
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string_view> args(argv, argv + argc);
    Args options;
    try {
        // The size is tested first, as it guards the indexing after it. Options that do not parse
        // make the condition false, and control falls through to usage().
        if (args.size() >= 4 && args[1] == "generate" && parseOptions(args, 4, options)) {
            return generate(std::string(args[2]), std::stoul(std::string(args[3])), options);
        }
        // Exactly five arguments, since this command takes no options.
        if (args.size() == 5 && args[1] == "pathological") {
            return pathological(std::string(args[2]), std::stoul(std::string(args[3])), args[4]);
        }
        if (args.size() >= 3 && args[1] == "check" && parseOptions(args, 3, options)) {
            return check(std::string(args[2]), options);
        }
    } catch (const std::exception& error) {
        std::cerr << error.what() << "\n";
        return 2;
    }
    return usage();
}
