/*
 * Runs the whole program on scripted keys, then walks its recorded frames once to check that the
 * first two screens are drawn in the dark and revealed later. The expected logo comes from the
 * decoder itself, run on a blank buffer, and is compared by characters alone. One frame index
 * moves only forward, over the logo frames, the gap and on to the about page, so each stage starts
 * where the one before it stopped.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/AboutPage.h"
#include "content/LogoImage.h"
#include "screen/Uncrunch.h"
#include "tests/app/QuestionnaireKeys.h"
#include "tests/support/HeadlessRun.h"

namespace {

// Rows count from 1 and both ends are included. A row is 80 cells of character and attribute, 160
// bytes, so rows 1 to 23 are bytes 0 to 3679.
std::string Rows(const std::uint8_t* text, int first, int last) {
    return std::string(reinterpret_cast<const char*>(text) + (first - 1) * 160,
                       std::size_t(last - first + 1) * 160);
}

}  // namespace

// The logo comes first, decoded onto the cleared screen while the palette is
// black, then fades in under its pause prompt; a key brings the about page,
// drawn unseen in the same way.
TEST(OpeningScreens, LogoThenAboutPageEachRevealedByTheFade) {
    std::vector<ScriptPart> keys = {Keys("123456")};
    for (const ScriptPart& part : QuestionnaireKeys()) keys.push_back(part);
    keys.push_back(Keys("kx"));
    HeadlessRun run(keys);
    ASSERT_EQ(run.RunProgramToEnd(), 0) << run.HaltReport();

    std::vector<std::uint8_t> logo(pc::kTextMemoryBytes);
    for (std::size_t i = 0; i < logo.size(); i += 2) logo[i] = ' ';
    UncrunchImage(LogoImage, logo, LogoImageLength);
    const std::string logoCharacters = [&] {
        std::string rows = Rows(logo.data(), 1, 23);
        std::string characters;
        for (std::size_t i = 0; i < rows.size(); i += 2) characters += rows[i];
        return characters;
    }();
    // Stops at row 23 because the pause prompt appears on row 24, and skips the odd bytes, the
    // attributes.
    auto showsLogo = [&](const pc::Frame& frame) {
        const std::string rows = Rows(frame.text.data(), 1, 23);
        for (std::size_t i = 0; i < rows.size(); i += 2)
            if (rows[i] != logoCharacters[i / 2]) return false;
        return true;
    };
    auto showsAbout = [](const pc::Frame& frame) {
        return ScreenView(frame).Text(1, 31, 12) == AboutTitle;
    };

    const auto& frames = run.Frames();
    std::size_t f = 0;
    while (f < frames.size() && !showsLogo(frames[f])) ++f;
    ASSERT_LT(f, frames.size()) << "the logo never showed";
    EXPECT_TRUE(FrameIsDark(frames[f])) << "the logo showed before the fade";
    bool logoInFullWithPrompt = false;
    for (; f < frames.size() && showsLogo(frames[f]); ++f) {
        const ScreenView view(frames[f]);
        logoInFullWithPrompt |= !FrameIsDark(frames[f]) && view.Text(24, 31, 2) == "[ " &&
                                view.RowTrimmed(25).empty();
    }
    EXPECT_TRUE(logoInFullWithPrompt);
    while (f < frames.size() && !showsAbout(frames[f])) {
        // Once the logo is no longer whole, a lit frame is allowed only if its first row is empty.
        EXPECT_TRUE(FrameIsDark(frames[f]) || ScreenView(frames[f]).RowTrimmed(1).empty());
        ++f;
    }
    ASSERT_LT(f, frames.size()) << "the about page never showed";
    EXPECT_TRUE(FrameIsDark(frames[f])) << "the about page showed before the fade";
}
