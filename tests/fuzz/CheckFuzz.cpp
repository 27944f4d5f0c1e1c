// libFuzzer target: the whole check against the literal reference model.
// The first byte of the input chooses the options, the rest is the text; an
// input of odd length runs the pass with its portable mask code.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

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
    tavrik::detail::usePortablePass(size % 2 == 1);
    const std::string difference = reference::compare(text, options);
    if (!difference.empty()) {
        std::fprintf(stderr, "the check differs from the reference model: %s\n",
                     difference.c_str());
        std::abort();
    }
    // Findings must not trip the sanitizers either.
    const tavrik::CheckResult result = tavrik::runCheck(text, options);
    std::uint64_t last = 0;
    result.forEachFinding([&](const tavrik::Finding& finding) {
        if (finding.byteOffset < last) {
            std::abort();
        }
        last = finding.byteOffset;
        static_cast<void>(result.findingMessage(finding));
    });
    return 0;
}
