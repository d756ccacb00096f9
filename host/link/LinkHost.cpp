/*
 * Opens one caller's session, on standard input and output or on what a door's drop file names,
 * and returns the host together with the function that ends it. Over a connection, the port, the
 * caller's record and the loop are built in that order, and the loop then owns them. The restore
 * function works through a plain pointer to the host, so it must run while the host still exists.
 * A failure while the record is set up undoes what was begun and is thrown on.
 */
#include "host/link/LinkHost.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <variant>

#include "host/loop/LiveLoop.h"
#include "host/posix/WriteAll.h"
#include "host/link/ByteConnection.h"
#include "host/posix/EnvironmentVariables.h"
#include "host/link/CallerRecord.h"
#include "host/link/DoorDropFile.h"
#include "host/link/LinkPort.h"
#include "host/terminal/TerminalHost.h"

namespace bbs {

namespace {

constexpr std::chrono::milliseconds kLogStall{500};

void Log(const std::string& line) { posix::WriteUnlessStalled(STDERR_FILENO, line, kLogStall); }

// The report is written where the caller's directory is: the process is the caller's alone.
void EnterDirectory(const CallerRecord& record) {
    // The working directory is the whole process's, so relative paths used later start from the
    // caller's directory. The drop file is read before this.
    if (::chdir(record.Directory().c_str()) != 0)
        throw std::runtime_error("cannot enter " + record.Directory() + ": " + std::strerror(errno));
}

class LinkLoop final : public loop::LiveLoop {
public:
    // LiveLoop is built before the members and already asks the port for the time, so it gets
    // *port while the parameter still holds it.
    LinkLoop(std::unique_ptr<ByteConnection> connection, std::unique_ptr<LinkPort> port,
             std::unique_ptr<CallerRecord> record)
        : LiveLoop(*port), connection_(std::move(connection)), port_(std::move(port)), record_(std::move(record)) {}

    void Restore() {
        // Later calls do nothing, so the record is closed and logged once.
        if (std::exchange(restored_, true)) return;
        port_->Restore();
        Log(record_->Close(port_->HowItEnded()));
    }

private:
    // Declared before the port and so destroyed after it: the port keeps a reference to the
    // connection.
    std::unique_ptr<ByteConnection> connection_;
    std::unique_ptr<LinkPort> port_;
    std::unique_ptr<CallerRecord> record_;
    bool restored_ = false;
};

CallerHost RunOver(std::unique_ptr<ByteConnection> connection, const LinkSettings& settings,
                   const std::string& reports, std::string caller) {
    const loop::WallTime start = loop::WallClock::now();  // the session's, its greeting included
    auto port = std::make_unique<LinkPort>(*connection, settings);
    std::unique_ptr<CallerRecord> record;
    try {
        record = std::make_unique<CallerRecord>(reports, std::move(caller), start);
        EnterDirectory(*record);
    } catch (...) {
        // The port's constructor has already switched the caller's terminal modes, and there is no
        // loop yet to give them back.
        port->Restore();
        throw;
    }
    auto loop = std::make_unique<LinkLoop>(std::move(connection), std::move(port), std::move(record));
    LinkLoop* opened = loop.get();
    return {std::move(loop), [opened] { opened->Restore(); }};
}

std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read the drop file " + path + ": " + std::strerror(errno));
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

CallerHost OpenTelnetCaller(const std::string& reports) {
    LinkSettings settings{.negotiate = true, .limits = ReadCallerLimits(posix::Read(posix::Variable::SmiappCallerLimits))};
    auto connection = std::make_unique<ByteConnection>(STDIN_FILENO, STDOUT_FILENO);
    std::string caller = connection->PeerName();
    if (caller.empty()) caller = "local";
    return RunOver(std::move(connection), settings, reports, std::move(caller));
}

CallerHost OpenDoorCaller(const std::string& dropFile, const std::string& reports) {
    CallerLimits limits = ReadCallerLimits(posix::Read(posix::Variable::SmiappCallerLimits));
    const auto read = ReadDoorDrop(ReadWholeFile(dropFile));
    if (const auto* why = std::get_if<std::string>(&read)) throw std::runtime_error(*why);
    const DoorDrop& drop = std::get<DoorDrop>(read);
    // The shorter limit wins: 25 minutes left are 1500 seconds, which replace a session limit of
    // 3600. The LL keeps a huge number of minutes from overflowing int.
    limits.session = std::min(limits.session, std::chrono::seconds(drop.minutesLeft * 60LL));
    const std::string caller = drop.callerName.empty() ? "caller" : drop.callerName;

    // Decided before any record is made, so a refused caller leaves no report directory.
    if (const auto refusal = DoorRefusal(drop)) {
        if (drop.comm == CommType::Telnet) {
            std::string line;
            AppendTelnetData(line, *refusal + "\r\n");
            posix::WriteUnlessStalled(drop.handle, line, kLogStall);
        } else {
            std::fprintf(stdout, "%s\n", refusal->c_str());
        }
        throw std::runtime_error("door refused for " + caller + ": " + *refusal);
    }
    if (drop.comm == CommType::Telnet) {
        // The parser only saw that the number is not negative; F_GETFD fails when no such
        // descriptor is open.
        if (::fcntl(drop.handle, F_GETFD) < 0)
            throw std::runtime_error("the drop file's comm handle " + std::to_string(drop.handle) +
                                     " is no open connection");
        auto connection = std::make_unique<ByteConnection>(drop.handle, drop.handle);
        return RunOver(std::move(connection), {.negotiate = false, .limits = limits}, reports, caller);
    }
    // The local console: the terminal as it always is, the report in the caller's place.
    auto record = std::make_shared<CallerRecord>(reports, caller);
    std::unique_ptr<terminal::TerminalHost> host;
    try {
        EnterDirectory(*record);
        host = terminal::TerminalHost::Open();
    } catch (...) {
        record->Close("");  // no session: its directory goes
        throw;
    }
    // The record is shared because std::function needs a callable it can copy, which a captured
    // unique_ptr would rule out.
    terminal::TerminalHost* opened = host.get();
    return {std::move(host), [opened, record] {
                opened->Restore();
                Log(record->Close("ended on the local console"));
            }};
}

}  // namespace bbs
