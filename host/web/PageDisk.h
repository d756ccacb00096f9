#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "pc/Disk.h"

namespace web {

// The page's disk: files go to the disk underneath (the module's own file
// system), and each one, once complete, is handed to the page to offer for
// download under its name, whatever the name is. A file that fails or is
// abandoned is offered nothing.
class PageDisk final : public pc::Disk {
public:
    using Offer = std::function<void(const std::string& name, std::string_view bytes)>;

    PageDisk(pc::Disk& files, Offer offer) : files_(files), offer_(std::move(offer)) {}

    int Create(const std::string& name, Handle& handle) override;
    int Write(Handle handle, std::string_view bytes) override;
    int Commit(Handle handle) override;
    void Abandon(Handle handle) noexcept override;
    SavedCopy SaveCopy(const std::string& name, std::string_view contents) override;
    void KeepOnSuddenEnd(const std::string& name, std::string_view contents, std::string_view readable,
                         std::string_view notice) override {
        files_.KeepOnSuddenEnd(name, contents, readable, notice);
    }
    void ForgetSuddenEnd() noexcept override { files_.ForgetSuddenEnd(); }

private:
    struct Written {
        std::string name;
        std::string bytes;
    };

    pc::Disk& files_;
    Offer offer_;
    std::map<Handle, Written> written_;
};

// Hands a finished file to the page: Module.onReport(name, bytes), the name
// decoded from UTF-8, the bytes a copy. WebAssembly only.
void OfferToThePage(const std::string& name, std::string_view bytes);

}  // namespace web
