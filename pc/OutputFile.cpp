#include "pc/OutputFile.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include "pc/ProgramHalt.h"
#include "pc/WriteAll.h"

namespace pc {

namespace {

constexpr int kTemporaryNameTries = 100;

// Hidden, and unlike any name the program gives its files, so a listing never
// mistakes a leftover of a crash for a finished file.
std::string TemporaryName(const std::string& name, int attempt) {
    return "." + name + "." + std::to_string(::getpid()) + "-" + std::to_string(attempt) + ".tmp";
}

}  // namespace

OutputFile::OutputFile(std::string name) : name_(std::move(name)) {
    for (int attempt = 0; attempt < kTemporaryNameTries; ++attempt) {
        temporaryName_ = TemporaryName(name_, attempt);
        // Mode 0666 so the umask decides, as for any ordinarily created file.
        descriptor_ = ::open(temporaryName_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor_ >= 0) return;
        if (errno != EEXIST) break;
    }
    const int error = errno;
    temporaryName_.clear();  // not ours: nothing to remove
    Fail(error);
}

OutputFile::~OutputFile() { Abandon(); }

void OutputFile::Write(std::string_view bytes) {
    if (!WriteAll(descriptor_, bytes)) Fail(errno);
}

void OutputFile::Close() {
    if (::fsync(descriptor_) != 0) Fail(errno);
    const int descriptor = descriptor_;
    descriptor_ = -1;
    if (::close(descriptor) != 0) Fail(errno);
    if (std::rename(temporaryName_.c_str(), name_.c_str()) != 0) Fail(errno);
    temporaryName_.clear();

    // Make the rename itself last. The file is already complete under its
    // name, so a directory that cannot be synced (some file systems refuse)
    // is no reason to call the output failed.
    if (int directory = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); directory >= 0) {
        (void)::fsync(directory);
        ::close(directory);
    }
}

void OutputFile::Fail(int error) {
    Abandon();
    HaltWithRuntimeError(error);
}

void OutputFile::Abandon() {
    if (descriptor_ >= 0) ::close(descriptor_);
    descriptor_ = -1;
    if (!temporaryName_.empty()) ::unlink(temporaryName_.c_str());
    temporaryName_.clear();
}

}  // namespace pc
