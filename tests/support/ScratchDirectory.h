#pragma once

// Directories to run in and files to read back, for the tests, the benchmarks,
// the fuzzers and the screenshot tool alike. Header-only, so that the fuzzers,
// built by clang with instrumentation of their own, need no library of tests.
#include <sched.h>
#include <stdlib.h>  // mkdtemp
#include <sys/mount.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>

inline std::string ReadWholeFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteWholeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

// name -> content of every entry of a directory, the current one unless told;
// a directory's content is "<directory>".
inline std::map<std::string, std::string> DirectoryContents(
    const std::filesystem::path& directory = std::filesystem::current_path()) {
    std::map<std::string, std::string> contents;
    for (const auto& entry : std::filesystem::directory_iterator(directory))
        contents[entry.path().filename().string()] =
            entry.is_directory() ? "<directory>" : ReadWholeFile(entry.path());
    return contents;
}

namespace scratch {

// A new directory under the system's temporary directory, its name starting
// with `prefix`.
inline std::filesystem::path MakeDirectory(const std::string& prefix) {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot make a scratch directory in " +
                                 std::filesystem::temp_directory_path().string());
    return pattern;
}

// Removes the directory with all it holds, though a test may have left some of
// it read-only.
inline void Remove(const std::filesystem::path& path) {
    namespace fs = std::filesystem;
    std::error_code ignored;
    for (const auto& entry : fs::recursive_directory_iterator(path, ignored))
        if (entry.is_directory(ignored)) fs::permissions(entry.path(), fs::perms::owner_all, ignored);
    fs::permissions(path, fs::perms::owner_all, ignored);
    fs::remove_all(path, ignored);
}

}  // namespace scratch

// A fresh directory under the system's temporary directory, made the current
// directory for the object's lifetime, then removed with all it holds.
class ScratchDirectory {
public:
    explicit ScratchDirectory(const std::string& prefix = "smiapp-test")
        : path_(scratch::MakeDirectory(prefix)), previous_(std::filesystem::current_path()) {
        std::filesystem::current_path(path_);
    }
    ~ScratchDirectory() {
        std::error_code ignored;
        std::filesystem::current_path(previous_, ignored);
        scratch::Remove(path_);
    }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
    std::filesystem::path previous_;
};

// A fresh directory under the system's temporary directory that $TMPDIR names
// for the object's lifetime; removed with all it holds at the end, and $TMPDIR
// put back. A program that saves a file "in the temporary directory" saves it
// here, where the test finds it.
class TemporaryDirectory {
public:
    TemporaryDirectory() : path_(scratch::MakeDirectory("smiapp-test")) {
        if (const char* previous = std::getenv("TMPDIR")) previous_ = previous;
        ::setenv("TMPDIR", path_.c_str(), 1);
    }
    ~TemporaryDirectory() {
        if (previous_)
            ::setenv("TMPDIR", previous_->c_str(), 1);
        else
            ::unsetenv("TMPDIR");
        scratch::Remove(path_);
    }
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    // name -> content of every file in it.
    std::map<std::string, std::string> Contents() const { return DirectoryContents(path_); }

private:
    std::filesystem::path path_;
    std::optional<std::string> previous_;
};

// A small tmpfs mounted on a new directory and made the current directory;
// unmounted again at the end. Mounting needs root: Mounted() says whether it
// worked (the test skips otherwise). The mounts live in a mount namespace of
// the test process's own, so nothing shows outside it or outlives it.
class ScratchDisk {
public:
    ScratchDisk(const std::filesystem::path& where, const std::string& options)
        : path_(where), previous_(std::filesystem::current_path()) {
        std::filesystem::create_directory(path_);
        if (!OwnMountNamespace()) return;
        mounted_ = ::mount("smiapp-test", path_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
        if (mounted_) std::filesystem::current_path(path_);
    }
    ~ScratchDisk() {
        std::error_code ignored;
        std::filesystem::current_path(previous_, ignored);
        if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
    }
    ScratchDisk(const ScratchDisk&) = delete;
    ScratchDisk& operator=(const ScratchDisk&) = delete;

    bool Mounted() const { return mounted_; }
    bool MakeReadOnly() {
        return ::mount(nullptr, path_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV,
                       nullptr) == 0;
    }

private:
    static bool OwnMountNamespace() {
        static const bool own = [] {
            if (::geteuid() != 0) return false;
            if (::unshare(CLONE_NEWNS) != 0) return false;
            return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
        }();
        return own;
    }

    std::filesystem::path path_;
    std::filesystem::path previous_;
    bool mounted_ = false;
};
