// Each caller's place under the reports directory, and the journal's line.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "host/link/CallerLimits.h"
#include "host/link/CallerRecord.h"
#include "tests/support/CaseTable.h"
#include "tests/support/ScratchDirectory.h"

namespace fs = std::filesystem;

// Dots, digits and letters stay, and each other character becomes one underscore, so "::" gives
// "__" and "]:" gives "__" too. A name is cut to 40 characters. An empty name, or "..", which
// would lead to the parent directory, is replaced by "caller".
TEST(CallerRecord, NamesAreFileNameParts) {
    struct Case {
        const char* caller;
        const char* part;
    };
    const Case cases[] = {
        {"192.0.2.7:51234", "192.0.2.7_51234"},
        {"[2001:db8::1]:23", "_2001_db8__1__23"},
        {"Dark Jane", "Dark_Jane"},
        {"../../etc", ".._.._etc"},
        {"..", "caller"},
        {"", "caller"},
        {"a/b\\c\n", "a_b_c_"},
        {"0123456789012345678901234567890123456789toolong", "0123456789012345678901234567890123456789"},
    };
    ForEachCase(cases, [](const Case& c) { EXPECT_EQ(bbs::FileNamePart(c.caller), c.part); });
}

// Two callers of the same name at the same second get two directories; one
// that leaves nothing leaves no directory.
TEST(CallerRecord, EachCallerAPlaceOfItsOwn) {
    ScratchDirectory scratch;
    const std::string reports = (scratch.Path() / "reports").string();
    bbs::CallerRecord first(reports, "Dark Jane"), second(reports, "Dark Jane");
    EXPECT_NE(first.Directory(), second.Directory());
    EXPECT_TRUE(fs::is_directory(first.Directory()));
    // Nothing tells the record about this file, so Close has to find it by looking in the
    // directory.
    WriteWholeFile(fs::path(first.Directory()) / "My_BBS.APP", "report\r\n");

    const std::string kept = first.Close("hung up"), empty = second.Close("hung up");
    // The last digit of the seconds is left open, so a run of up to nine seconds still matches.
    EXPECT_TRUE(kept.starts_with("smiapp: caller Dark Jane, 0m0")) << kept;
    EXPECT_NE(kept.find(", hung up, report in " + first.Directory() + "/My_BBS.APP\n"), std::string::npos) << kept;
    EXPECT_NE(empty.find(", hung up, no report\n"), std::string::npos) << empty;
    EXPECT_TRUE(fs::exists(fs::path(first.Directory()) / "My_BBS.APP"));
    // Both records are still in scope, so it is Close, not a destructor, that removed the empty
    // directory.
    EXPECT_FALSE(fs::exists(second.Directory()));
}

// An unset or empty setting gives 600 and 3600 seconds; otherwise it takes exactly two whole
// numbers, idle then session, with zero and negative values refused.
TEST(CallerLimits, Setting) {
    struct Case {
        const char* setting;
        bool valid;
        int idle, session;
    };
    // The zeros in the invalid rows are never compared, as those cases return after the throw is
    // checked.
    const Case cases[] = {
        {nullptr, true, 600, 3600}, {"", true, 600, 3600},  {"2,30", true, 2, 30}, {"2", false, 0, 0},
        {"0,30", false, 0, 0},      {"2,x", false, 0, 0},   {"2,30,4", false, 0, 0}, {"-1,5", false, 0, 0},
    };
    ForEachCase(cases, [](const Case& c) {
        if (!c.valid) {
            EXPECT_THROW(bbs::ReadCallerLimits(c.setting), std::invalid_argument);
            return;
        }
        const bbs::CallerLimits limits = bbs::ReadCallerLimits(c.setting);
        EXPECT_EQ(limits.idle.count(), c.idle);
        EXPECT_EQ(limits.session.count(), c.session);
    });
}

// Seconds are padded to two digits and minutes are not carried into hours: 185 is 3 * 60 + 5, so
// "3m05s", and 3600 stays "60m00s".
TEST(CallerRecord, Durations) {
    EXPECT_EQ(bbs::DurationText(std::chrono::seconds(0)), "0m00s");
    EXPECT_EQ(bbs::DurationText(std::chrono::seconds(185)), "3m05s");
    EXPECT_EQ(bbs::DurationText(std::chrono::seconds(3600)), "60m00s");
}

// The session enters its directory, so a reports directory given relative to
// where it started is named absolutely.
TEST(CallerRecord, ARelativeReportsDirectory) {
    ScratchDirectory scratch;
    const fs::path before = fs::current_path();
    fs::current_path(scratch.Path());
    // The constructor makes "reports" as well as the caller's own directory in it, and must run
    // while the scratch directory is current.
    bbs::CallerRecord record("reports", "Dark Jane");
    fs::current_path(before);
    EXPECT_TRUE(fs::path(record.Directory()).is_absolute()) << record.Directory();
    // Paths compare by their text, so a leftover "." element in the middle would fail here.
    EXPECT_EQ(fs::path(record.Directory()).parent_path(), scratch.Path() / "reports");
    EXPECT_TRUE(fs::is_directory(record.Directory()));
}
