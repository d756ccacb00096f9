#include <gtest/gtest.h>

#include <cstdint>

#include "pc/Ports.h"
#include "pc/Vga.h"
#include "tests/support/CaseTable.h"
#include "tests/support/HeadlessRun.h"

// The port map: the VGA answers its ports, and the status register only at
// 3DAh, the colour address (a monochrome card's is 3BAh); a port nothing
// answers floats high. Every read takes its bus cycle, answered or not.
TEST(PortMap, EachPortReadsFromItsDeviceOrFloatsHigh) {
    struct Case {
        const char* name;
        std::uint16_t port;
        std::uint8_t value;  // read in the display part of the first line
    } cases[] = {
        {"the status register", pc::kStatusPort, 0x00},
        {"the DAC's write index", 0x3C8, 0x00},
        {"the monochrome status register", 0x3BA, 0xFF},
        {"a VGA port without a register", 0x3DB, 0xFF},
        {"the keyboard controller's data port", 0x060, 0xFF},
        {"port 0", 0x000, 0xFF},
    };
    ForEachCase(cases, [](const Case& c) {
        HeadlessRun run;
        const pc::Ticks start = run.Now();
        ASSERT_LT(start % pc::kTicksPerFrame + pc::kPortReadCost,
                  pc::kVisibleCharactersPerLine * pc::kTicksPerCharacter);
        EXPECT_EQ(pc::PortIn(c.port), c.value);
        EXPECT_EQ(run.Now() - start, pc::kPortReadCost);
    });
}
