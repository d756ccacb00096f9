#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "pc/Disk.h"

namespace headless {

// A disk in memory, for tests and scripted runs: a file appears under its
// name, whole, when it is committed, and replaces any earlier one then. It can
// be told to refuse a step with an error number, as a full, read-only or
// missing disk would.
class MemoryDisk final : public pc::Disk {
public:
    enum class Step { Create, Write, Commit, SaveCopy };
    // Where saved copies go: "saved/NAME".
    static constexpr std::string_view kCopyDirectory = "saved";

    int Create(const std::string& name, Handle& handle) override;
    int Write(Handle handle, std::string_view bytes) override;
    int Commit(Handle handle) override;
    void Abandon(Handle handle) noexcept override;
    SavedCopy SaveCopy(const std::string& name, std::string_view contents) override;
    void KeepOnSuddenEnd(const std::string& name, std::string_view contents, std::string_view readable,
                         std::string_view notice) override;
    void ForgetSuddenEnd() noexcept override { kept_.reset(); }

    // Every call of `step` from now on answers `error`.
    void Refuse(Step step, int error);

    // The files in place and the copies saved, by name and by path.
    const std::map<std::string, std::string>& Files() const { return files_; }
    const std::map<std::string, std::string>& Copies() const { return copies_; }
    // Files created that are neither committed nor abandoned.
    std::size_t Unfinished() const { return unfinished_.size(); }
    // The file a sudden end would write now, if any.
    struct Kept {
        std::string name, contents, readable, notice;
    };
    const std::optional<Kept>& KeptOnSuddenEnd() const { return kept_; }

private:
    struct OpenFile {
        std::string name;
        std::string bytes;
    };
    int Refused(Step step) const;

    std::map<std::string, std::string> files_;
    std::map<std::string, std::string> copies_;
    std::map<Handle, OpenFile> unfinished_;
    Handle nextHandle_ = 1;
    std::map<Step, int> refusals_;
    std::optional<Kept> kept_;
};

}  // namespace headless
