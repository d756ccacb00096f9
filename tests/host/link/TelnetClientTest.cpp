// A whole run typed through Debian's telnet client in a terminal (tmux), to
// smiapp --telnet started for the connection by systemd-socket-activate, as
// a board's socket unit starts it.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "pc/BiosKeys.h"
#include "tests/app/QuestionnaireKeys.h"
#include "tests/support/ScratchDirectory.h"
#include "tests/support/TmuxPane.h"
#include "tests/support/TmuxTyping.h"

namespace {

namespace fs = std::filesystem;

// A loopback port nothing listens on now.
int FreeLoopbackPort() {
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(probe);
    return port;
}


std::vector<fs::path> Entries(const fs::path& directory) {
    std::vector<fs::path> entries;
    if (fs::is_directory(directory))
        for (const auto& entry : fs::directory_iterator(directory)) entries.push_back(entry.path());
    return entries;
}

}  // namespace

TEST(TelnetClient, AWholeRunTypedThroughTelnet) {
    if (!TmuxPane::Present()) GTEST_SKIP() << "tmux is not installed";
    if (std::system("command -v telnet >/dev/null 2>&1") != 0) GTEST_SKIP() << "telnet is not installed";
    if (std::system("command -v systemd-socket-activate >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "systemd-socket-activate is not installed";
    ScratchDirectory scratch;
    const fs::path reports = scratch.Path() / "reports";
    const int port = FreeLoopbackPort();
    ASSERT_NE(port, 0);
    const std::string address = "127.0.0.1:" + std::to_string(port);
    const std::string server = "systemd-socket-activate --inetd -a -l " + address + " " +
                               TmuxPane::Quoted(SMIAPP_BINARY) + " --telnet --reports " +
                               TmuxPane::Quoted(reports.string()) + " 2>server.errors & server=$!\n";
    // The client connects once the server listens, and the server goes once the client has ended.
    const std::string script = server + "for i in $(seq 100); do telnet 127.0.0.1 " + std::to_string(port) +
                               " </dev/null 2>&1 | grep -q Connected && break; sleep 0.1; done\n" +
                               "telnet 127.0.0.1 " + std::to_string(port) +
                               "\necho \"telnet ended\"\nkill $server\nexec sleep 600\n";
    TmuxPane pane(scratch.Path(), script);

    // Connected: telnet says so, and the program's first frame (on the
    // alternate screen) may already have hidden the line.
    ASSERT_TRUE(pane.WaitFor([&] {
        return pane.Show("#{alternate_on}") == "1" || pane.Screen().find("Connected to 127.0.0.1") != std::string::npos;
    })) << pane.Screen();
    pane.Type("123456");
    ASSERT_TRUE(pane.WaitForText("Enter your BBS Name:")) << pane.Screen();
    TypeScript(pane, QuestionnaireKeys());
    ASSERT_TRUE(pane.WaitForText("send My_BBS.APP to")) << pane.Screen();
    pane.Type("k");
    ASSERT_TRUE(pane.WaitForText("cODED bY")) << pane.Screen();
    pane.Type("x");
    ASSERT_TRUE(pane.WaitForText("telnet ended")) << pane.Screen();

    // The first connection only asked whether the server listens.
    std::vector<fs::path> sessions;
    for (const fs::path& session : Entries(reports))
        if (fs::exists(session / "My_BBS.APP")) sessions.push_back(session);
    ASSERT_EQ(sessions.size(), 1u) << ReadWholeFile(scratch.Path() / "server.errors");
    EXPECT_NE(sessions[0].filename().string().find("-127.0.0.1_"), std::string::npos) << sessions[0];
    EXPECT_EQ(ReadWholeFile(sessions[0] / "My_BBS.APP"),
              ReadWholeFile(fs::path(SMIAPP_SOURCE_DIR) / "tests/app/fixtures/typical-run.APP.expected"));
}
