// Hand-built check results for the results tests.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tavrik/engine.h"

namespace tavrik::test {

// A completed check with the given timecodes and entry values (interval row r
// pairs entry r with entry r + 1) and the given rows after the interval rows.
inline std::shared_ptr<CheckResult> makeResult(std::vector<std::pair<std::string, int>> entries,
                                               std::vector<ExtraRow> extra = {}) {
    auto result =
        std::make_shared<CheckResult>(CheckResult::fromRows(std::move(entries), std::move(extra)));
    for (std::size_t i = 1; i < result->values.size(); ++i) {
        if (result->values[i] < result->values[i - 1]) {
            ++result->backwardCount;
        }
    }
    return result;
}

// Entries with the same text whose values make the given differences.
inline std::shared_ptr<CheckResult> makeDifferences(const std::vector<int>& differences,
                                                    std::vector<ExtraRow> extra = {},
                                                    const std::string& text = "11:11:11") {
    std::vector<std::pair<std::string, int>> entries{{text, 1000}};
    int value = 1000;
    for (int difference : differences) {
        value += difference;
        entries.emplace_back(text, value);
    }
    return makeResult(std::move(entries), std::move(extra));
}

}  // namespace tavrik::test
