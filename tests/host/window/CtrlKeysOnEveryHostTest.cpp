#include <SDL_keycode.h>
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "host/terminal/KeyDecoder.h"
#include "host/text/CtrlKeys.h"
#include "host/web/BrowserKeys.h"
#include "host/window/KeyMap.h"

using pc::KeyEvent;

namespace {

struct TerminalKeys {
    std::vector<KeyEvent> keys;
    bool suspend = false;
};

TerminalKeys FromTerminal(const std::string& bytes, terminal::InputModes modes) {
    terminal::KeyDecoder decoder(terminal::KeyDecoder::kEscapeWindow, modes);
    decoder.Feed(bytes, terminal::Instant{});
    decoder.Expire(terminal::Instant{} + std::chrono::seconds(1));
    return {decoder.TakeKeys(), decoder.TakeSuspend()};
}

// Where a browser says the key sits on a US keyboard, for the keys that
// have such a name by their character.
std::string CodeOf(char key) {
    if (key >= 'a' && key <= 'z') return std::string("Key") + char(key - 'a' + 'A');
    if (key >= '0' && key <= '9') return std::string("Digit") + key;
    return "";
}

// Ctrl with every key that has an ASCII character, on every host: the bytes a
// terminal sends for it, the terminal's key report of it, the window's key
// event and the page's. The window and the reports give what the bytes give;
// the page takes only Ctrl-C and leaves the rest to the browser (its reload,
// tabs and copy), and what it takes agrees.
TEST(CtrlKeysOnEveryHost, TerminalBytesKeyReportsWindowAndPageAgree) {
    for (char key = ' '; key < 0x7F; ++key) {
        if (key >= 'A' && key <= 'Z') continue;  // a key is named by its unshifted character
        SCOPED_TRACE(std::string("Ctrl with '") + key + "'");
        const std::optional<KeyEvent> expected = text::CtrlKeyOf(key);
        const std::optional<std::uint8_t> code = text::ControlCodeOf(key);

        // What a terminal sends without key reports: the control code, or the
        // character itself where Ctrl changes nothing.
        const TerminalKeys bytes = FromTerminal(std::string(1, code ? char(*code) : key), {});
        ASSERT_EQ(bytes.keys.size(), 1u);
        EXPECT_EQ(bytes.keys.front(), expected.value_or(KeyEvent{pc::CharacterKey(std::uint8_t(key))}));

        terminal::InputModes reporting;
        reporting.keyReports = true;
        const TerminalKeys report = FromTerminal("\x1b[" + std::to_string(int(key)) + ";5u", reporting);
        if (code == 0x1A) {
            // Ctrl-Z as a report stops the program, as the terminal's byte would.
            EXPECT_TRUE(report.suspend);
            EXPECT_TRUE(report.keys.empty());
        } else {
            EXPECT_EQ(report.keys, bytes.keys);
        }

        const window::KeyDown window = window::KeyDownEvent(SDL_Keycode(key), KMOD_LCTRL);
        EXPECT_EQ(window.event, expected);
        EXPECT_EQ(window.Taken(), expected.has_value()) << "where Ctrl changes nothing, the key types";

        const std::string name(1, key), where = CodeOf(key);
        web::KeyDown down{name, where};
        down.ctrl = true;
        const std::optional<KeyEvent> page = web::KeyDownEvent(down);
        if (expected == pc::BreakEvent) EXPECT_EQ(page, expected);
        else EXPECT_EQ(page, std::nullopt);
    }
}

}  // namespace
