/*
 * Gives a test temporary places to work in and undoes them afterwards: a fresh current directory,
 * a directory named by $TMPDIR, or a tmpfs mounted on a directory. Each constructor notes the old
 * state before changing it, and each destructor restores that state before deleting or unmounting.
 * The current directory and the environment belong to the whole process, so nested objects must
 * end in reverse order of their making.
 */
#include "tests/support/ScratchDirectory.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sched.h>
#include <stdexcept>
#include <string>
#include <sys/mount.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

fs::path MakeTemporaryDirectory() {
    std::string pattern = (fs::temp_directory_path() / "smiapp-test-XXXXXX").string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    // mkdtemp writes the chosen name over the X's, so it needs a writable copy that ends in a zero
    // byte.
    buffer.push_back('\0');
    if (::mkdtemp(buffer.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    return buffer.data();
}

// Unlinking an entry takes write permission on its directory, not on the entry, so only
// directories get their rights back. The iterator descends when advanced, so a subdirectory is
// opened up before its entries are listed.
void RemoveWhatever(const fs::path& path) {
    std::error_code ignored;
    // A test may have left a directory read-only.
    for (const auto& entry : fs::recursive_directory_iterator(path, ignored))
        if (entry.is_directory(ignored)) fs::permissions(entry.path(), fs::perms::owner_all, ignored);
    fs::permissions(path, fs::perms::owner_all, ignored);
    fs::remove_all(path, ignored);
}

}  // namespace

ScratchDirectory::ScratchDirectory() : path_(MakeTemporaryDirectory()), previous_(fs::current_path()) {
    fs::current_path(path_);
}

ScratchDirectory::~ScratchDirectory() {
    std::error_code ignored;
    fs::current_path(previous_, ignored);
    RemoveWhatever(path_);
}

TemporaryDirectory::TemporaryDirectory() : path_(MakeTemporaryDirectory()) {
    // An unset TMPDIR leaves previous_ empty, which tells the destructor to unset it again.
    if (const char* previous = std::getenv("TMPDIR")) previous_ = previous;
    ::setenv("TMPDIR", path_.c_str(), 1);
}

TemporaryDirectory::~TemporaryDirectory() {
    if (previous_)
        ::setenv("TMPDIR", previous_->c_str(), 1);
    else
        ::unsetenv("TMPDIR");
    RemoveWhatever(path_);
}

std::map<std::string, std::string> TemporaryDirectory::Contents() const {
    std::map<std::string, std::string> contents;
    for (const auto& entry : fs::directory_iterator(path_))
        contents[entry.path().filename().string()] = ReadWholeFile(entry.path());
    return contents;
}

namespace {

bool OwnMountNamespace() {
    // The static runs this once per process, so later disks share the namespace and a failure is
    // remembered.
    static const bool own = [] {
        if (::geteuid() != 0) return false;
        if (::unshare(CLONE_NEWNS) != 0) return false;
        // A new namespace may still share mount events with the old one; private propagation keeps
        // the tmpfs from appearing outside.
        return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    }();
    return own;
}

}  // namespace

ScratchDisk::ScratchDisk(const fs::path& where, const std::string& options)
    : path_(where), previous_(fs::current_path()) {
    fs::create_directory(path_);
    if (!OwnMountNamespace()) return;
    mounted_ = ::mount("smiapp-test", path_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
    if (mounted_) fs::current_path(path_);
}

bool ScratchDisk::MakeReadOnly() {
    // A remount replaces the mount's flags, so the constructor's two are repeated here.
    return ::mount(nullptr, path_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV,
                   nullptr) == 0;
}

ScratchDisk::~ScratchDisk() {
    std::error_code ignored;
    fs::current_path(previous_, ignored);
    // A lazy unmount succeeds even while a file on the disk is still open.
    if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
}

std::map<std::string, std::string> DirectoryContents() {
    std::map<std::string, std::string> contents;
    for (const auto& entry : fs::directory_iterator(fs::current_path()))
        contents[entry.path().filename().string()] =
            entry.is_directory() ? "<directory>" : ReadWholeFile(entry.path());
    return contents;
}

std::string ReadWholeFile(const fs::path& path) {
    // A file that cannot be opened reads as empty.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteWholeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}
