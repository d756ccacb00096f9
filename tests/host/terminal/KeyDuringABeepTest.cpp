// A key typed while the program holds a refusal beep waits for the beep's end
// on the wall clock, however far virtual time ran ahead during it: measured on
// a real terminal, as a user would meet it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <thread>

#include "app/ProgramState.h"
#include "fields/TextField.h"
#include "host/headless/MemoryDisk.h"
#include "host/terminal/TerminalHost.h"
#include "pc/Machine.h"
#include "screen/Console.h"
#include "screen/ShortText.h"
#include "tests/support/PseudoTerminal.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The refusal beep: 300 Hz for 200 ms, during which the editor takes no key.
constexpr auto kBeepLength = 200ms;
constexpr auto kQAfterTheBackspace = 50ms;

// An empty field at the top left of a terminal, edited until Enter.
void EditAnEmptyField() {
    setenv("TERM", "xterm-256color", 1);
    unsetenv("ESCDELAY");
    unsetenv("SMIAPP_COLOR");
    try {
        auto host = terminal::TerminalHost::Open();
        {
            headless::MemoryDisk disk;
            pc::Machine machine(*host, disk);
            pc::MachineScope scope(machine);
            ResetProgramState();
            InitConsole();
            ShortText answer;
            EditTextField(answer, 0, 0, colour::Cyan, colour::LightCyan, 20);
        }
        host->Restore();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        std::_Exit(1);
    }
}

}  // namespace

TEST(KeyDuringABeep, IsEchoedOnlyOnceTheBeepHasEnded) {
    PseudoTerminal terminal(EditAnEmptyField);
    // The band (light shade cells) is drawn, and the editor waits for a key.
    ASSERT_TRUE(PumpUntil({&terminal}, [](PseudoTerminal& t) { return t.Shows("\u2591") || t.Ended(); }, 10s));
    ASSERT_FALSE(terminal.Ended()) << terminal.Output();
    terminal.Pump(300ms);

    const Clock::time_point backspace = Clock::now();
    terminal.Type("\x7f");  // Backspace in an empty field: refused with a beep
    std::this_thread::sleep_for(kQAfterTheBackspace);
    const std::size_t before = terminal.Output().size();
    terminal.Type("Q");
    // Read as soon as anything comes, so that the echo is not seen late.
    const Clock::time_point patience = Clock::now() + 5s;
    while (terminal.Output().find('Q', before) == std::string::npos && !terminal.Ended() && Clock::now() < patience)
        terminal.Pump(5ms);
    const auto echoed = std::chrono::duration<double, std::milli>(Clock::now() - backspace);
    ASSERT_NE(terminal.Output().find('Q', before), std::string::npos) << "Q was never echoed";
    EXPECT_NE(terminal.Output().find('\a'), std::string::npos) << "the beep rang";
    EXPECT_GE(echoed, kBeepLength) << "Q was echoed " << echoed.count() << " ms after the Backspace";

    terminal.Type("\r");
    ASSERT_TRUE(PumpUntil({&terminal}, [](PseudoTerminal& t) { return t.Ended(); }));
    EXPECT_EQ(DescribeStatus(terminal.Status()), ExitedWith(0));
}
