/*
 * Formats a runtime error and throws it as a ProgramHalt, which keeps the full code as its exit
 * status.
 */
#include "pc/ProgramHalt.h"

#include <cstdio>
#include <string_view>

namespace pc {

std::string RuntimeErrorReport(int code, const SourceLocation& where) {
    std::string_view file = where.file_name();
    if (auto slash = file.find_last_of('/'); slash != std::string_view::npos) {
        // Keeps one directory: "a/b/c.cpp" becomes "b/c.cpp", while "b/c.cpp" stays whole.
        auto parent = file.find_last_of('/', slash - 1);
        file.remove_prefix(parent == std::string_view::npos ? 0 : parent + 1);
    }
    char digits[8];
    // The remainder bounds the text to fit digits.
    std::snprintf(digits, sizeof digits, "%03d", code % 1000);
    return "Runtime error " + std::string(digits) + " at " + std::string(file) + ":" +
           std::to_string(where.line()) + ".\r\n";
}

void HaltWithRuntimeError(int code, SourceLocation where) {
    throw ProgramHalt(code, RuntimeErrorReport(code, where));
}

}  // namespace pc
