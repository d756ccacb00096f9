#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

// A test table: every case goes through one check, under a trace that names
// the case (its `name` if it has one, else its row), so a failure says which
// row of the table it came from.
template <class Case>
std::string CaseLabel(const Case& testCase, std::size_t row) {
    std::string label = "case " + std::to_string(row + 1);
    if constexpr (requires { std::string(testCase.name); }) label += ": " + std::string(testCase.name);
    return label;
}

template <class Cases, class Check>
void ForEachCase(const Cases& cases, Check&& check) {
    std::size_t row = 0;
    for (const auto& testCase : cases) {
        SCOPED_TRACE(CaseLabel(testCase, row++));
        check(testCase);
    }
}
