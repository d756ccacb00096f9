/*
 * Checks from a table of cases when the browser host sleeps, gives up its turn at once or carries
 * on, by how far ahead it is and how long it has run.
 */
#include <gtest/gtest.h>

#include <optional>

#include "host/web/BrowserWait.h"
#include "tests/support/CaseTable.h"

using web::BrowserWait;
using web::Milliseconds;

TEST(BrowserWait, SleepsOffWhatIsWorthATimerAndGivesATurnWhenRunningLong) {
    struct Case {
        const char* name;
        double aheadMs, runningMs;
        // None is no wait at all, unlike 0: 3.9 ms ahead gives none after running 15.9 ms, but 0
        // after 16.
        std::optional<double> waitMs;
    } cases[] = {
        {"ahead by a timer's worth", 4, 0, 4},
        {"well ahead", 12.5, 3, 12.5},
        {"ahead by less than a timer", 3.9, 15.9, std::nullopt},
        {"on time", 0, 0, std::nullopt},
        {"a little ahead, but running long", 3.9, 16, 0},
        {"behind and running long", -250, 40, 0},
        {"behind, just had a turn", -250, 1, std::nullopt},
    };
    ForEachCase(cases, [](const Case& c) {
        const auto wait = BrowserWait(Milliseconds(c.aheadMs), Milliseconds(c.runningMs));
        ASSERT_EQ(wait.has_value(), c.waitMs.has_value());
        if (wait) {
            EXPECT_DOUBLE_EQ(wait->count(), *c.waitMs);
        }
    });
}
