// libFuzzer target: the whole check against the literal reference model.
// The first byte of the input chooses the options, the rest is the text; the
// input's length modulo 2 chooses the pass's mask code (the portable one or
// the table byte by byte).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "ReferenceModel.h"
#include "scan.h"
#include "tavrik/engine.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    tavrik::CheckOptions options;
    options.separator = static_cast<tavrik::Separator>(data[0] % 3);
    options.frameNumbers = (data[0] & 4U) != 0;
    options.threshold = static_cast<std::int32_t>(data[0] >> 3) * 4 - 20;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    tavrik::detail::usePassCode(static_cast<tavrik::detail::PassCode>(size % 2));
    const std::string difference = reference::compare(text, options);
    if (!difference.empty()) {
        std::fprintf(stderr, "the check differs from the reference model: %s\n",
                     difference.c_str());
        std::abort();
    }
    // Every finding's place against a count of the characters and line
    // breaks before its byte; findings in text order.
    const tavrik::CheckResult result = tavrik::runCheck(text, options);
    const std::vector<std::string> characters = reference::characters(text);
    std::vector<std::uint64_t> starts;  // byte offset of each character
    std::uint64_t byte = 0;
    for (const std::string& character : characters) {
        starts.push_back(byte);
        byte += character.size();
    }
    std::uint64_t last = 0;
    std::size_t offset = 0;
    std::uint64_t line = 1;
    std::uint64_t lineStart = 0;
    result.forEachFinding([&](const tavrik::Finding& finding) {
        if (finding.byteOffset < last) {
            std::fprintf(stderr, "findings out of order at byte %llu\n",
                         static_cast<unsigned long long>(finding.byteOffset));
            std::abort();
        }
        last = finding.byteOffset;
        for (; offset < starts.size() && starts[offset] < finding.byteOffset; ++offset) {
            if (characters[offset] == "\n") {
                ++line;
                lineStart = offset + 1;
            }
        }
        if (finding.offset != offset || finding.line != line ||
            finding.column != offset - lineStart + 1) {
            std::fprintf(stderr, "finding at byte %llu: %llu %llu:%llu, expected %zu %llu:%llu\n",
                         static_cast<unsigned long long>(finding.byteOffset),
                         static_cast<unsigned long long>(finding.offset),
                         static_cast<unsigned long long>(finding.line),
                         static_cast<unsigned long long>(finding.column), offset,
                         static_cast<unsigned long long>(line),
                         static_cast<unsigned long long>(offset - lineStart + 1));
            std::abort();
        }
        static_cast<void>(result.findingMessage(finding));
    });
    return 0;
}
