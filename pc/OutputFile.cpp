#include "pc/OutputFile.h"

#include <cstring>

#include "pc/Machine.h"
#include "pc/ProgramHalt.h"

namespace pc {

OutputFile::OutputFile(std::string name, std::string contents, SourceLocation where)
    : disk_(CurrentMachine().Disk()), name_(std::move(name)), contents_(std::move(contents)) {
    if (const int error = disk_.Create(name_, handle_)) Fail(error, where);
    open_ = true;
}

OutputFile::~OutputFile() { Abandon(); }

void OutputFile::Write(std::string_view bytes, SourceLocation where) {
    if (const int error = disk_.Write(handle_, bytes)) Fail(error, where);
}

void OutputFile::Close(SourceLocation where) {
    open_ = false;
    if (const int error = disk_.Commit(handle_)) Fail(error, where);
}

void OutputFile::Fail(int error, SourceLocation where) {
    Abandon();
    std::string notice = "cannot write " + name_ + ": " + std::strerror(error);
    if (!contents_.empty()) {
        const Disk::SavedCopy copy = disk_.SaveCopy(name_, contents_);
        if (copy.error == 0)
            notice += "; saved it as " + copy.path + " instead";
        else
            notice += "; cannot save it in " + copy.directory + " either: " + std::strerror(copy.error);
    }
    HaltWithRuntimeError(error, std::move(notice), where);
}

void OutputFile::Abandon() noexcept {
    if (open_) disk_.Abandon(handle_);
    open_ = false;
}

}  // namespace pc
