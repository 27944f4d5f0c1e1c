// Writes a generated transcript to a file, for timing tavrik-check:
//   tavrik_make_transcript OUT MEGABYTES [lf]
// "lf" writes LF line breaks instead of CR LF.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "TextGenerator.h"

int main(int argc, char* argv[]) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s OUT MEGABYTES [lf]\n", argv[0]);
        return 2;
    }
    const std::size_t megabytes = std::strtoull(argv[2], nullptr, 10);
    std::string text = tavrik::bench::makeTranscript(megabytes << 20);
    if (argc > 3 && std::string(argv[3]) == "lf") {
        std::string lf;
        lf.reserve(text.size());
        for (char c : text) {
            if (c != '\r') {
                lf.push_back(c);
            }
        }
        text.swap(lf);
    }
    std::FILE* out = std::fopen(argv[1], "wb");
    if (!out || std::fwrite(text.data(), 1, text.size(), out) != text.size() ||
        std::fclose(out) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
