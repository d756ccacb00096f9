#include "app/CommandAnswers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "app/ApplicationFile.h"

namespace {

// 48 lines of a label and an answer of at most 255 characters fit many
// times over; anything larger is no report, and is not read to its end.
constexpr std::size_t kLargestReport = 64 * 1024;

// What the file is when it is no regular file, the only kind a report is
// saved as; nothing when it is one. A pipe or a device could hold the reader
// forever, so none is read at all.
const char* NotARegularFile(mode_t mode) {
    if (S_ISREG(mode)) return nullptr;
    if (S_ISFIFO(mode)) return "it is a named pipe, not a regular file";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "it is a device, not a regular file";
    if (S_ISSOCK(mode)) return "it is a socket, not a regular file";
    return "it is not a regular file";
}

enum class Read { Done, Failed, NotAFile };

// Up to `limit` bytes of the file, and one more if there are; errno on
// failure, or in `kind` what the file is when it is no regular file. Opened
// without waiting, since a named pipe would wait for a writer.
Read ReadUpTo(const std::string& path, std::size_t limit, std::string& bytes, const char*& kind) {
    const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (file < 0) return Read::Failed;
    const auto fail = [file] {
        const int error = errno;
        ::close(file);
        errno = error;
        return Read::Failed;
    };
    struct stat status {};
    if (::fstat(file, &status) != 0) return fail();
    if (S_ISDIR(status.st_mode)) {
        errno = EISDIR;
        return fail();
    }
    if ((kind = NotARegularFile(status.st_mode))) {
        ::close(file);
        return Read::NotAFile;
    }
    char buffer[8192];
    for (;;) {
        const ssize_t count = ::read(file, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) return fail();
        bytes.append(buffer, std::size_t(count));
        if (count == 0 || bytes.size() > limit) break;
    }
    ::close(file);
    return Read::Done;
}

}  // namespace

int PrintReport(const std::string& path) {
    std::string bytes;
    const char* kind = nullptr;
    const Read read = ReadUpTo(path, kLargestReport, bytes, kind);
    if (read == Read::Failed) {
        std::fprintf(stderr, "smiapp: cannot read %s: %s\n", path.c_str(), std::strerror(errno));
        return 1;
    }
    const std::string why = read == Read::NotAFile               ? kind
                            : bytes.size() > kLargestReport ? "it is larger than any report"
                                                            : WhyNotAnApplicationReport(bytes);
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
