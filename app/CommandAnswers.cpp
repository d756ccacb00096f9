#include "app/CommandAnswers.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "app/ApplicationFile.h"

namespace {

// 48 lines of a label and an answer of at most 255 characters fit many
// times over; anything larger is no report, and is not read to its end.
constexpr std::size_t kLargestReport = 64 * 1024;

// Up to `limit` bytes of the file, and one more if there are; errno on failure.
bool ReadUpTo(const std::string& path, std::size_t limit, std::string& bytes) {
    const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (file < 0) return false;
    char buffer[8192];
    for (;;) {
        const ssize_t count = ::read(file, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) {
            const int error = errno;
            ::close(file);
            errno = error;
            return false;
        }
        bytes.append(buffer, std::size_t(count));
        if (count == 0 || bytes.size() > limit) break;
    }
    ::close(file);
    return true;
}

}  // namespace

int PrintReport(const std::string& path) {
    std::string bytes;
    if (!ReadUpTo(path, kLargestReport, bytes)) {
        std::fprintf(stderr, "smiapp: cannot read %s: %s\n", path.c_str(), std::strerror(errno));
        return 1;
    }
    const std::string why =
        bytes.size() > kLargestReport ? "it is larger than any report" : WhyNotAnApplicationReport(bytes);
    if (!why.empty()) {
        std::fprintf(stderr, "smiapp: %s is not an application report: %s\n", path.c_str(), why.c_str());
        return 1;
    }
    return WriteAnswer(stdout, ApplicationReportInUtf8(bytes), "the report");
}

std::optional<int> AnswerCommandLine(const CommandLine& command) {
    switch (command.action) {
    case CommandAction::Run:
    case CommandAction::RunInWindow:
    case CommandAction::ServeTelnet:
    case CommandAction::ServeDoor:
    case CommandAction::Reports:  // never the action: it goes with one of the two above
        return std::nullopt;
    case CommandAction::Help:
        return WriteAnswer(stdout, HelpText(), "the help");
    case CommandAction::Version:
        return WriteAnswer(stdout, VersionText(), "the version");
    case CommandAction::PrintReport:
        return PrintReport(command.reportFile);
    case CommandAction::Refuse:
        break;
    }
    std::fprintf(stderr, "smiapp: %s\n%s", command.refusal.c_str(), UsageLine().c_str());
    return 2;
}
