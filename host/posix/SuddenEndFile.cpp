/*
 * Builds everything a fatal signal's handler will need while the program still runs normally, then
 * registers itself with the undo registry. When the handler calls back, the contents go to a
 * temporary file that is put in place of the target; failing that, to a copy, and last to standard
 * output. Each outcome has its own line, composed beforehand, so the way out builds no strings.
 */
#include "host/posix/SuddenEndFile.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "host/posix/WriteAll.h"

namespace posix {

namespace {

// Beside the disk's own hidden names, which count up from 0.
constexpr int kSuddenEndAttempt = 999;

}  // namespace

SuddenEndFile::SuddenEndFile(std::string_view program, const std::string& name, std::string_view contents,
                             std::string_view readable, std::string_view notice)
    : contents_(contents), readable_(readable), notice_(notice) {
    plan_.name = name;
    // Without a temporary name Write opens nothing and hands PutInPlace no descriptor, with EPERM
    // as the reason.
    if (!RefusesRemovals()) plan_.temporaryName = TemporaryName(name, kSuddenEndAttempt);
    const std::string start = std::string(program) + ": ended by a signal; ";
    wrote_ = start + std::string(notice) + "\n";
    for (const std::string& directory : CopyDirectories()) {
        plan_.copies.push_back(CopyPath(directory, name));
        copied_.push_back(start + "cannot write " + name + "; saved it as " + plan_.copies.back() + " instead\n");
    }
    printed_ = start + "cannot write " + name + " or save a copy of it; printed it on standard output instead\n";
    // Registered last, so that a signal during construction cannot reach half-built strings.
    undo_ = UndoOnFatalSignal([](const void* self) noexcept { static_cast<const SuddenEndFile*>(self)->Write(); },
                              this);
}

// Withdrawn before the members are destroyed, as the registry holds a bare pointer to this object.
SuddenEndFile::~SuddenEndFile() { ForgetUndo(undo_); }

void SuddenEndFile::Write() const noexcept {
    const int saved = errno;
    if (written_) {
        WriteBriefly(STDERR_FILENO, wrote_);
        errno = saved;
        return;
    }
    int descriptor = -1, whyNone = EPERM;
    if (!plan_.temporaryName.empty()) {
        descriptor = ::open(plan_.temporaryName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
        whyNone = descriptor < 0 ? errno : 0;
        if (descriptor >= 0 && !WriteAll(descriptor, contents_)) {
            // The reason is taken before close and unlink, which may change errno.
            whyNone = errno;
            ::close(descriptor);
            ::unlink(plan_.temporaryName.c_str());
            descriptor = -1;
        }
    }
    const Replaced replaced = PutInPlace(plan_, descriptor, whyNone, contents_);
    if (replaced.how != Replaced::How::Failed) {
        WriteBriefly(STDERR_FILENO, wrote_);
    } else if (replaced.copy >= 0) {
        WriteBriefly(STDERR_FILENO, copied_[std::size_t(replaced.copy)]);
    } else {
        int copy = -1;
        // The first directory that takes the copy ends the search: if the first refuses and the
        // second accepts, copy is 1 and copied_[1] names it.
        for (std::size_t i = 0; i < plan_.copies.size() && copy < 0; ++i)
            if (SaveCopyAs(plan_.copies[i].c_str(), contents_) == 0) copy = int(i);
        if (copy >= 0) {
            WriteBriefly(STDERR_FILENO, copied_[std::size_t(copy)]);
        } else {
            WriteBriefly(STDOUT_FILENO, readable_);
            WriteBriefly(STDERR_FILENO, printed_);
        }
    }
    errno = saved;
}

}  // namespace posix
