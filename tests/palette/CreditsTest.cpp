#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "app/ProgramState.h"
#include "content/CreditsText.h"
#include "palette/Credits.h"
#include "screen/Console.h"
#include "tests/palette/PaletteTestSupport.h"

using namespace palette_test;

namespace {

// The ramp after `passes` steps from all zero, in closed form.
std::uint8_t RampByte(int byte, int passes) {
    const int value = byte == 0 ? passes : passes - byte + 1;
    return std::uint8_t(std::clamp(value, 0, 63));
}

pc::DacEntry Band(int band, int passes) {
    return {RampByte(3 * band, passes), RampByte(3 * band + 1, passes), RampByte(3 * band + 2, passes)};
}

// Text row (0-based) -> the band that colours it; row 1 keeps the last band
// of the frame before.
int BandOfRow(int row) { return row == 0 ? 19 : std::min(row - 1, 19); }

bool ShowsCredits(const pc::Frame& frame) { return frame.text[4 * 160] == std::uint8_t(CreditsText[4][0]); }

const pc::Rgb kDefaultBlue = pc::ToRgb({0, 0, 42});

}  // namespace

TEST(RasterBars, RampBrightensBandByBandToWhite) {
    RasterBarTable bars{};
    int firstShows[20] = {}, firstWhite[20] = {}, firstAllWhite = 0;
    for (int pass = 1; pass <= 130; ++pass) {
        AdvanceRasterBars(bars);
        for (int byte = 0; byte < 60; ++byte)
            ASSERT_EQ(bars[byte], RampByte(byte, pass)) << "byte " << byte << " after pass " << pass;
        for (int band = 0; band < 20; ++band) {
            const auto* rgb = &bars[3 * band];
            if (!firstShows[band] && (rgb[0] || rgb[1] || rgb[2])) firstShows[band] = pass;
            if (!firstWhite[band] && rgb[0] == 63 && rgb[1] == 63 && rgb[2] == 63) firstWhite[band] = pass;
        }
        if (!firstAllWhite && std::all_of(bars.begin(), bars.end(), [](auto b) { return b == 63; }))
            firstAllWhite = pass;
        if (pass == 10) {
            EXPECT_EQ((std::vector<int>{bars[3], bars[4], bars[5]}), (std::vector<int>{8, 7, 6}))
                << "band 1: a near-grey, red above green above blue";
        }
    }
    for (int band = 0; band < 20; ++band) {
        EXPECT_EQ(firstShows[band], std::max(1, 3 * band)) << "band " << band;
        EXPECT_EQ(firstWhite[band], 3 * band + 64) << "band " << band;
    }
    EXPECT_EQ(firstAllWhite, 121);
}

TEST(Credits, EachRowShowsItsBandOncePerFrameUntilAKeyIsWaiting) {
    constexpr double kKeyAtMs = 2500;  // well after the ramp turned white
    HeadlessRun run({At(kKeyAtMs, Keys("x"))});
    ShowCredits();

    std::vector<const pc::Frame*> credits;
    const pc::Frame* unseen = nullptr;
    for (const pc::Frame& frame : run.Frames()) {
        if (ShowsCredits(frame))
            credits.push_back(&frame);
        else if (credits.empty())
            unseen = &frame;
    }
    ASSERT_GT(credits.size(), 130u);
    ASSERT_NE(unseen, nullptr);

    // The frame in which the rows were written: entry 1 black everywhere but on
    // row 1, which the beam drew before the first paint reached it.
    EXPECT_EQ(unseen->rowColours[0][1], kDefaultBlue);
    for (int row = 1; row < 25; ++row) EXPECT_EQ(unseen->rowColours[row][1], (pc::Rgb{0, 0, 0}));

    // The first frame to show the rows already shows pass 1.
    const pc::Frame& first = *credits[0];
    for (int row = 0; row < kCreditsRows; ++row)
        for (std::size_t i = 0; i < CreditsText[row].Length(); ++i) {
            EXPECT_EQ(first.text[(row * 80 + int(i)) * 2], CreditsText[row][i]);
            EXPECT_EQ(first.text[(row * 80 + int(i)) * 2 + 1], 0x01);
        }
    EXPECT_EQ(first.cursorColumn, 0);
    EXPECT_EQ(first.cursorRow, 11);
    EXPECT_TRUE(first.cursorVisible);

    // Frame n shows pass n: row k+2 band k, rows 22 to 25 band 19, and row 1
    // band 19 of the pass before.
    for (std::size_t pass = 1; pass <= credits.size(); ++pass) {
        const pc::Frame& frame = *credits[pass - 1];
        ASSERT_EQ(frame.number, credits[0]->number + pass - 1) << "one pass per frame";
        for (int row = 0; row < 25; ++row) {
            const int passShown = row == 0 ? int(pass) - 1 : int(pass);
            ASSERT_EQ(frame.rowColours[row][1], pc::ToRgb(Band(BandOfRow(row), passShown)))
                << "row " << row + 1 << " after pass " << pass;
        }
    }
    const pc::Frame& pass100 = *credits[99];
    for (int row : {1, 20, 21})  // rows 2, 21, 22 at pass 100: band 0 white, band 19 still dark
        EXPECT_EQ(pass100.rowColours[row][1], pc::ToRgb(Band(BandOfRow(row), 100)));
    EXPECT_EQ(pass100.rowColours[1][1], (pc::Rgb{255, 255, 255}));
    EXPECT_EQ(pass100.rowColours[21][1], pc::ToRgb({44, 43, 42}));

    // The key ended the pass it arrived in, and is still waiting.
    EXPECT_NEAR(pc::ToMilliseconds(credits.back()->time), kKeyAtMs, 2 * 14.27);
    EXPECT_TRUE(run.Machine().KeyAvailable());
    EXPECT_EQ(GetKey(), 'x');
    EXPECT_EQ(run.Screen().RowTrimmed(5), "");
    EXPECT_EQ(run.Screen().Attribute(5, 1), 0x07);
    EXPECT_EQ(run.Dac(), pc::DefaultTextModeDac());
    EXPECT_EQ(LastTextMode, 3);
}

TEST(Credits, AKeyAlreadyWaitingGivesExactlyOnePass) {
    HeadlessRun run({pc::key::Enter});
    ShowCredits();
    run.Machine().Advance(3 * pc::kTicksPerFrame);

    // Row 2 through the run: default blue, black once written, pass 1's
    // faintest red, default blue again after the closing mode switch.
    std::vector<pc::Rgb> row2;
    for (const pc::Frame& frame : run.Frames())
        if (row2.empty() || frame.rowColours[1][1] != row2.back()) row2.push_back(frame.rowColours[1][1]);
    const pc::Rgb faintest = pc::ToRgb(Band(0, 1));
    EXPECT_EQ(row2, (std::vector<pc::Rgb>{kDefaultBlue, {0, 0, 0}, faintest, kDefaultBlue}));
    for (const pc::Frame& frame : run.Frames()) {
        if (frame.rowColours[1][1] != faintest) continue;
        // Band 19 commits in the blank just before row 21, and the closing
        // mode switch comes before the beam starts that row.
        for (int row = 2; row < 20; ++row) EXPECT_EQ(frame.rowColours[row][1], (pc::Rgb{0, 0, 0}));
    }
    EXPECT_TRUE(run.Machine().KeyAvailable());
    EXPECT_EQ(run.Machine().TakeKey(), pc::key::Enter);
}

namespace {

// Looks at the interrupt flag every quarter microsecond, finer than the
// shortest stretch the credits loop leaves interrupts on, and keeps the
// stretches they were off.
class InterruptProbe : public headless::HeadlessHost {
   public:
    using HeadlessHost::HeadlessHost;
    pc::Ticks Service(pc::KeyboardLine& keyboard, pc::Ticks now) override {
        const bool enabled = machine->InterruptsEnabled();
        if (!enabled && offSince_ < 0) offSince_ = now;
        if (enabled && offSince_ >= 0) {
            offStretches.push_back(now - offSince_);
            offSince_ = -1;
        }
        return std::min(HeadlessHost::Service(keyboard, now), now + pc::kTicksPerMicrosecond / 4);
    }
    const pc::Machine* machine = nullptr;  // a host sees no machine; the probe is given it
    std::vector<pc::Ticks> offStretches;

   private:
    pc::Ticks offSince_ = -1;
};

}  // namespace

struct ProbedMachine {
    explicit ProbedMachine(std::vector<headless::ScriptEvent> script)
        : host(std::move(script)), machine(host, host.Disk()), scope(machine) {
        host.machine = &machine;
        machine.Advance(0);
        ResetProgramState();
        InitConsole();
    }
    InterruptProbe host;
    pc::Machine machine;
    pc::MachineScope scope;
};

TEST(Credits, APaintKeepsInterruptsOffForLessThanTwoFrames) {
    // Just after a retrace began is the worst case: the paint waits a frame.
    for (int line : {pc::kRetraceStartLine + 1, 0, 200, 399}) {
        SCOPED_TRACE(line);
        ProbedMachine probed({});
        probed.machine.Advance(line * pc::kTicksPerLine);
        const pc::Ticks start = probed.machine.Now();
        PaintRasterBars(RasterBarTable{});
        const pc::Ticks duration = probed.machine.Now() - start;
        probed.machine.Advance(pc::kTicksPerMicrosecond);
        EXPECT_TRUE(probed.machine.InterruptsEnabled());
        ASSERT_EQ(probed.host.offStretches.size(), 1u);
        EXPECT_NEAR(double(probed.host.offStretches[0]), double(duration), double(pc::kTicksPerMicrosecond));
        EXPECT_LT(duration, 2 * pc::kTicksPerFrame);
    }
}

TEST(Credits, TheLoopLeavesInterruptsOnOnlyBetweenPaints) {
    ProbedMachine probed({headless::ScriptEvent{pc::Milliseconds(400), {'x', false}}});
    const pc::Ticks start = probed.machine.Now();
    ShowCredits();
    const double frames = double(probed.machine.Now() - start) / double(pc::kTicksPerFrame);
    EXPECT_NEAR(double(probed.host.offStretches.size()), frames, 2) << "on once per frame";
    pc::Ticks off = 0;
    for (pc::Ticks stretch : probed.host.offStretches) off += stretch;
    EXPECT_GT(double(off) / double(probed.machine.Now() - start), 0.9);
}

TEST(CreditsText, RowsKeepTheirLayoutAndInvertedCapitals) {
    std::vector<std::string> rows;
    for (const ShortText& text : CreditsText) rows.push_back(text.Str());
    const auto row = [&](int number) -> const std::string& { return rows[number - 1]; };
    for (int empty : {1, 4, 7, 10}) EXPECT_EQ(row(empty), "") << "row " << empty;
    EXPECT_EQ(row(5), "sPECIAL tHANX tO:");
    EXPECT_EQ(row(8), "gREETS gO oUT tO:");
    EXPECT_EQ(row(2).back(), ':');
    EXPECT_NE(row(2).find("'95"), std::string::npos);
    EXPECT_NE(row(3).find("'95"), std::string::npos);
    EXPECT_EQ(row(6).substr(0, 3).find_first_not_of(' '), 2u);
    EXPECT_EQ(std::count(row(6).begin(), row(6).end(), ','), 1);
    EXPECT_EQ(row(9).substr(0, 3).find_first_not_of(' '), 2u);
    EXPECT_EQ(std::count(row(9).begin(), row(9).end(), ','), 4);
    EXPECT_EQ(row(9).find(", aND "), row(9).rfind(','));
    EXPECT_EQ(row(11).substr(0, 12), "SMi aPP '95 ");
    EXPECT_EQ(row(11).back(), ']');

    int pounds = 0;
    for (int number : {2, 5, 6, 8, 9, 11}) {
        std::string word;
        for (char c : row(number) + " ") {
            if (c != ' ') {
                word += c;
                continue;
            }
            std::string letters;
            for (char w : word)
                if (std::isalpha(std::uint8_t(w)) || std::uint8_t(w) == 0x9C) letters += w;
            word.clear();
            pounds += int(std::count(letters.begin(), letters.end(), '\x9C'));
            const bool initials =
                letters == "SMi" || std::none_of(letters.begin(), letters.end(),
                                                 [](char w) { return std::islower(std::uint8_t(w)); });
            if (letters.size() < 2 || initials) continue;
            EXPECT_FALSE(std::isupper(std::uint8_t(letters[0]))) << letters << " in row " << number;
            EXPECT_TRUE(std::none_of(letters.begin() + 1, letters.end(),
                                     [](char w) { return std::islower(std::uint8_t(w)); }))
                << letters << " in row " << number;
        }
    }
    EXPECT_GT(pounds, 0) << "the pound sign stands for an L in some names";
}
