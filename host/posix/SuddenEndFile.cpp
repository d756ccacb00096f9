#include "host/posix/SuddenEndFile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <random>
#include <unistd.h>

#include "host/posix/WriteAll.h"

namespace posix {

namespace {

constexpr int kBriefPolls = 10;
constexpr int kBriefPollMs = 50;

std::size_t SuffixLength(const std::string& name) {
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? 0 : name.size() - dot;
}

}  // namespace

std::string CopyPath(const std::string& directory, const std::string& name, std::string_view unique) {
    const std::size_t suffix = SuffixLength(name);
    const std::string separator = directory.ends_with('/') ? "" : "/";
    return directory + separator + name.substr(0, name.size() - suffix) + "-" + std::string(unique) +
           name.substr(name.size() - suffix);
}

std::vector<std::string> CopyDirectories() {
    std::vector<std::string> directories;
    const char* chosen = std::getenv("TMPDIR");
    std::string own = chosen ? chosen : "";
    if (!own.empty()) directories.push_back(own);
    while (own.size() > 1 && own.ends_with('/')) own.pop_back();
    if (own != "/tmp") directories.push_back("/tmp");
    return directories;
}

void WriteBriefly(int descriptor, std::string_view bytes) noexcept {
    const int saved = errno;
    const int flags = ::fcntl(descriptor, F_GETFL);
    if (flags < 0) return;
    // Non-blocking for this write alone: the description is shared with the shell.
    if (!(flags & O_NONBLOCK)) ::fcntl(descriptor, F_SETFL, flags | O_NONBLOCK);
    for (int polls = 0; !bytes.empty() && polls < kBriefPolls;) {
        const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
        if (written > 0) {
            bytes.remove_prefix(std::size_t(written));
        } else if (written < 0 && errno == EINTR) {
            continue;
        } else if (written < 0 && errno == EAGAIN) {
            pollfd ready{descriptor, POLLOUT, 0};
            ::poll(&ready, 1, kBriefPollMs);
            ++polls;
        } else {
            break;
        }
    }
    if (!(flags & O_NONBLOCK)) ::fcntl(descriptor, F_SETFL, flags);
    errno = saved;
}

SuddenEndFile::SuddenEndFile(std::string_view program, const std::string& name, std::string_view contents,
                             std::string_view readable, std::string_view notice,
                             const std::vector<std::string>& copyDirectories)
    : name_(name),
      temporaryName_("." + name + "." + std::to_string(::getpid()) + "-end.tmp"),
      contents_(contents),
      readable_(readable) {
    const std::string start = std::string(program) + ": ended by a signal; ";
    written_ = start + std::string(notice) + "\n";
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device random;
    for (const std::string& directory : copyDirectories) {
        std::string unique;
        for (int i = 0; i < 6; ++i) unique += kLetters[random() % (sizeof kLetters - 1)];
        copies_.push_back(CopyPath(directory, name, unique));
        copied_.push_back(start + "cannot write " + name + "; saved it as " + copies_.back() + " instead\n");
    }
    printed_ = start + "cannot write " + name + " or save a copy of it; printed it on standard output instead\n";
    undo_ = UndoOnFatalSignal([](const void* self) noexcept { static_cast<const SuddenEndFile*>(self)->Write(); },
                              this);
}

SuddenEndFile::~SuddenEndFile() { ForgetUndo(undo_); }

void SuddenEndFile::Write() const noexcept {
    const int saved = errno;
    const Standing standing = WhatStands(name_.c_str());
    const Renamed renamed = RenameIntoPlace(standing);
    if (renamed == Renamed::Yes) {
        WriteBriefly(STDERR_FILENO, written_);
        errno = saved;
        return;
    }
    // Overwritten in place only with a copy saved first, so that a failure
    // halfway loses nothing; the copy goes once the file is whole.
    const int copy = SaveACopy();
    if (copy >= 0 && renamed == Renamed::OverwriteInstead && MayOverwrite(name_.c_str(), standing) &&
        OverwriteInPlace(name_.c_str(), standing, contents_) == 0) {
        ::unlink(copies_[std::size_t(copy)].c_str());
        WriteBriefly(STDERR_FILENO, written_);
    } else if (copy >= 0) {
        WriteBriefly(STDERR_FILENO, copied_[std::size_t(copy)]);
    } else {
        WriteBriefly(STDOUT_FILENO, readable_);
        WriteBriefly(STDERR_FILENO, printed_);
    }
    errno = saved;
}

SuddenEndFile::Renamed SuddenEndFile::RenameIntoPlace(const Standing& standing) const noexcept {
    const int descriptor = ::open(temporaryName_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (descriptor < 0)
        return (errno == EACCES || errno == EPERM) ? Renamed::OverwriteInstead : Renamed::No;
    bool whole = WriteAll(descriptor, contents_);
    const bool keeps = whole && TakeOverAttributes(descriptor, standing);
    const bool overwrite = whole && !keeps && MayOverwrite(name_.c_str(), standing);
    whole = whole && ::fsync(descriptor) == 0;
    if (::close(descriptor) != 0) whole = false;
    if (whole && !overwrite && ::rename(temporaryName_.c_str(), name_.c_str()) == 0) return Renamed::Yes;
    ::unlink(temporaryName_.c_str());
    return overwrite ? Renamed::OverwriteInstead : Renamed::No;
}

int SuddenEndFile::SaveACopy() const noexcept {
    for (std::size_t i = 0; i < copies_.size(); ++i) {
        const int descriptor = ::open(copies_[i].c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (descriptor < 0) continue;
        bool whole = WriteAll(descriptor, contents_) && ::fsync(descriptor) == 0;
        if (::close(descriptor) != 0) whole = false;
        if (whole) return int(i);
        ::unlink(copies_[i].c_str());
    }
    return -1;
}

}  // namespace posix
