/*
 * Writes an output file through the current machine's disk and turns a nonzero error from any step
 * into a ProgramHalt. The constructor creates the file, Write adds bytes and Close commits it.
 * Fail and the destructor share Abandon, which goes by open_ to tell whether anything is left to
 * drop.
 */
#include "pc/OutputFile.h"

#include <cstring>

#include "pc/Machine.h"
#include "pc/ProgramHalt.h"

namespace pc {

OutputFile::OutputFile(std::string name, std::string contents, std::string readable, SourceLocation where)
    : disk_(CurrentMachine().Disk()),
      name_(std::move(name)),
      contents_(std::move(contents)),
      readable_(std::move(readable)) {
    // A throw from here runs no destructor; open_ is still false, so Fail leaves the handle alone.
    if (const int error = disk_.Create(name_, handle_)) Fail(error, where);
    open_ = true;
}

OutputFile::~OutputFile() { Abandon(); }

void OutputFile::Write(std::string_view bytes, SourceLocation where) {
    if (const int error = disk_.Write(handle_, bytes)) Fail(error, where);
}

void OutputFile::Close(SourceLocation where) {
    // Cleared before the commit, so a failed Commit is not followed by an Abandon of the same
    // handle.
    open_ = false;
    if (const int error = disk_.Commit(handle_)) Fail(error, where);
}

namespace {

std::string DiskErrorText(int error) {
    if (error == kRefusesRemovals) return "the directory refuses the removal of files (append-only)";
    return std::strerror(error);
}

}  // namespace

void OutputFile::Fail(int error, SourceLocation where) {
    Abandon();
    std::string notice = "cannot write " + name_ + ": " + DiskErrorText(error);
    std::string lastCopy;
    // With empty contents the notice gives the reason alone, even if readable_ holds text.
    if (!contents_.empty()) {
        const Disk::SavedCopy copy = disk_.SaveCopy(name_, contents_);
        if (copy.error == 0) {
            notice += "; saved it as " + copy.path + " instead";
        } else {
            notice += "; cannot save it in " + copy.directory + " either: " + DiskErrorText(copy.error);
            if (!readable_.empty()) {
                notice += "; printed it on standard output instead";
                lastCopy = readable_;
            }
        }
    }
    throw ProgramHalt(error, RuntimeErrorReport(error, where), std::move(notice), std::move(lastCopy));
}

// After a failed Write, Fail gets here first and the destructor's call then does nothing.
void OutputFile::Abandon() noexcept {
    if (open_) disk_.Abandon(handle_);
    open_ = false;
}

void KeepOnSuddenEnd(const std::string& name, std::string_view contents, std::string_view readable,
                     std::string_view notice) {
    CurrentMachine().Disk().KeepOnSuddenEnd(name, contents, readable, notice);
}

void ForgetSuddenEnd() noexcept { CurrentMachine().Disk().ForgetSuddenEnd(); }

}  // namespace pc
