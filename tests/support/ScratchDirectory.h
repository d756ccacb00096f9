#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>

// A fresh directory under the system's temporary directory, made the current
// directory for the object's lifetime, then removed with all it holds.
class ScratchDirectory {
public:
    ScratchDirectory();
    ~ScratchDirectory();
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
    TemporaryDirectory();
    ~TemporaryDirectory();
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    // name -> content of every file in it.
    std::map<std::string, std::string> Contents() const;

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
    ScratchDisk(const std::filesystem::path& where, const std::string& options);
    ~ScratchDisk();
    ScratchDisk(const ScratchDisk&) = delete;
    ScratchDisk& operator=(const ScratchDisk&) = delete;

    bool Mounted() const { return mounted_; }
    bool MakeReadOnly();

private:
    std::filesystem::path path_;
    std::filesystem::path previous_;
    bool mounted_ = false;
};

// name -> content of every entry of the current directory; a directory's
// content is "<directory>".
std::map<std::string, std::string> DirectoryContents();

std::string ReadWholeFile(const std::filesystem::path& path);
void WriteWholeFile(const std::filesystem::path& path, const std::string& bytes);
