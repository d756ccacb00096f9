/*
 * Gives each caller a new directory for reports and turns what is found there into one closing
 * line. The constructor makes the reports directory where needed, then one inside it named by the
 * UTC time and the caller's name made fit for a file name. Close reads the directory as it stands
 * at that moment, so it belongs after the session's last file is written.
 */
#include "host/link/CallerRecord.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <stdexcept>
#include <vector>

namespace bbs {

namespace {

constexpr std::size_t kLongestCallerPart = 40;

std::string UtcStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    ::gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &utc);
    return text;
}

// Skipping names that start with a dot also leaves out "." and "..". A directory that cannot be
// opened gives an empty list, the same as one with nothing in it.
std::vector<std::string> FilesIn(const std::string& directory) {
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(directory.c_str())) {
        while (const dirent* entry = ::readdir(dir))
            if (entry->d_name[0] != '.') names.emplace_back(entry->d_name);
        ::closedir(dir);
    }
    return names;
}

}  // namespace

// Works byte by byte: "a/b:1" gives "a_b_1", so a caller's name cannot add a step to the path. An
// empty name, or one of dots alone such as "..", becomes "caller".
std::string FileNamePart(std::string_view caller) {
    std::string part;
    for (const char c : caller.substr(0, kLongestCallerPart)) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                           c == '-' || c == '_';
        part += plain ? c : '_';
    }
    if (part.empty() || part.find_first_not_of('.') == std::string::npos) part = "caller";
    return part;
}

// Minutes are not carried into hours: 185 s gives "3m05s" and 3600 s gives "60m00s".
std::string DurationText(std::chrono::seconds duration) {
    const long long seconds = duration.count();
    std::string text = std::to_string(seconds / 60) + "m";
    if (seconds % 60 < 10) text += '0';
    return text + std::to_string(seconds % 60) + "s";
}

CallerRecord::CallerRecord(const std::string& reports, std::string caller, loop::WallTime start)
    : caller_(std::move(caller)), start_(start) {
    if (::mkdir(reports.c_str(), 0777) != 0 && errno != EEXIST)
        throw std::runtime_error("cannot make the reports directory " + reports + ": " + std::strerror(errno));
    // Absolute: the session works in the directory once it is made.
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(reports, error).lexically_normal();
    // Uses caller_, as the parameter has been moved from. Where no absolute path can be had, the
    // one given serves.
    const std::string base =
        ((error ? std::filesystem::path(reports) : absolute) / (UtcStamp() + "-" + FileNamePart(caller_))).string();
    for (int attempt = 1;; ++attempt) {
        directory_ = attempt == 1 ? base : base + "-" + std::to_string(attempt);
        // mkdir is both the test and the claim, so two sessions that start in the same second
        // cannot share a directory: the second gets "-2" added, and so on up to "-1000".
        if (::mkdir(directory_.c_str(), 0777) == 0) return;
        if (errno != EEXIST || attempt == 1000)
            throw std::runtime_error("cannot make a directory in " + reports + ": " + std::strerror(errno));
    }
}

std::string CallerRecord::Close(std::string_view howItEnded) {
    const auto lasted = std::chrono::duration_cast<std::chrono::seconds>(loop::WallClock::now() - start_);
    std::string line = "smiapp: caller " + (caller_.empty() ? std::string("unknown") : caller_) + ", " +
                       DurationText(lasted) + ", " + std::string(howItEnded);
    const std::vector<std::string> files = FilesIn(directory_);
    if (files.empty()) {
        ::rmdir(directory_.c_str());  // a hidden file left by a sudden end keeps it
        return line + ", no report\n";
    }
    line += ", report in ";
    for (std::size_t i = 0; i < files.size(); ++i) line += (i ? " and " : "") + directory_ + "/" + files[i];
    return line + "\n";
}

}  // namespace bbs
