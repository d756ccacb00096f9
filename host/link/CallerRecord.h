#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "host/loop/WallClock.h"

namespace bbs {

// One caller's place under the reports directory, named by the time and the
// caller, so that two callers with the same board name keep both reports;
// and the line the service's journal gets when the session ends.
class CallerRecord {
public:
    // Makes `reports`/<UTC time>-<caller>, a new directory (a number added
    // where one of that name is there already). Throws std::runtime_error.
    CallerRecord(const std::string& reports, std::string caller, loop::WallTime start = loop::WallClock::now());

    const std::string& Directory() const { return directory_; }
    const std::string& Caller() const { return caller_; }

    // "smiapp: caller 192.0.2.7:51234, 3m05s, hung up, report in DIR/NAME/My_BBS.APP";
    // the directory goes again where it holds nothing.
    std::string Close(std::string_view howItEnded);

private:
    std::string caller_;
    std::string directory_;
    loop::WallTime start_;
};

// A caller's name as a file name's part: letters, digits, '.', '-' and '_' only, at most 40.
std::string FileNamePart(std::string_view caller);

// "3m05s"
std::string DurationText(std::chrono::seconds duration);

}  // namespace bbs
