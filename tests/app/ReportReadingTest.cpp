// A saved report read back: what counts as one, and how it reads in UTF-8.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/ApplicationFile.h"
#include "app/ApplicationForm.h"
#include "tests/app/QuestionnaireKeys.h"
#include "tests/support/CaseTable.h"
#include "tests/support/HeadlessRun.h"

namespace {

// The report a whole run leaves, typed as an applicant types it.
std::string ReportOfAWholeRun() {
    // Six keys pass the opening screens, the shared answers follow, and the last two keys come at
    // fixed times for the two closing screens.
    std::vector<ScriptPart> keys = {Keys("123456")};
    for (const ScriptPart& part : QuestionnaireKeys()) keys.push_back(part);
    keys.push_back(At(30000, Keys(" ")));
    keys.push_back(At(35000, Keys("x")));
    HeadlessRun run(keys);
    // EXPECT, not ASSERT, because a function that returns a value cannot use ASSERT. After a
    // failed run the result may be empty, which the caller's size check then stops.
    EXPECT_EQ(run.RunProgramToEnd(), 0) << run.HaltReport();
    const auto& files = run.Disk().Files();
    const auto report = files.find("My_BBS.APP");
    return report == files.end() ? std::string() : report->second;
}

// The report with its `line`th line (1-based) replaced by `text`.
std::string WithLine(const std::string& report, int line, const std::string& text) {
    std::size_t start = 0;
    for (int i = 1; i < line; ++i) start = report.find("\r\n", start) + 2;
    // The old line end stays behind the new text. A text ending in "\n" therefore gives "\n\r\n",
    // and the line ends at the bare LF.
    return report.substr(0, start) + text + report.substr(report.find("\r\n", start));
}

}  // namespace

TEST(ReportReading, WhatIsAReportAndWhatIsNot) {
    const std::string report = ReportOfAWholeRun();
    ASSERT_GT(report.size(), 1000u);
    std::string unanswered;
    {
        // The file is copied out while this run and its disk still exist. The board's name must be
        // set before the file name is made, and that before the report is written.
        HeadlessRun run;
        ApplicationForm.BbsName = "Empty";
        MakeApplicationFileName();
        WriteApplicationFile();
        unanswered = run.Disk().Files().at("Empty.APP");
    }
    // The search starts three bytes from the end to pass over the final CR LF. In "a\r\nb\r\n" it
    // starts at 3, finds the pair at 1 and gives 3, where "b" begins.
    const std::size_t lastLine = report.rfind("\r\n", report.size() - 3) + 2;
    struct Case {
        const char* name;
        std::string file;
        std::string why;  // empty: a report
    };
    const std::vector<Case> cases = {
        {"a whole run's", report, ""},
        {"an unanswered form's", unanswered, ""},
        {"an answer with code page 437 letters", WithLine(report, 4, "SysOp Real Name:         Jos\x82 \xB0\xB1\xB2"), ""},
        {"empty", "", "it is empty"},
        {"one line short", report.substr(0, lastLine), "it ends after line 47, and a report has 48"},
        {"a line more", report + "\r\n", "it goes on after line 48"},
        {"no line end at the end", report.substr(0, report.size() - 2), "line 48 does not end in CR LF"},
        {"a Unix line end", WithLine(report, 7, "City/State:              X\n"),
         "line 7 ends in LF alone, not CR LF"},
        {"a CR of its own", WithLine(report, 5, "SysOp Age:               2\r0"), "line 5 holds a CR of its own"},
        {"another label", WithLine(report, 3, "SysOp Nick:              Sysop"),
         "line 3 should begin \"SysOp Handle:\""},
        {"a label cut short", WithLine(report, 43, "  PD Shit:"), "line 43 should begin \"  PD Shit:\""},
        {"no rule", WithLine(report, 2, std::string(80, '-')), "line 2 should be the rule of 80 \"─\""},
        {"a title with more", WithLine(report, 1, "              ShadeMesh International Application!"),
         "line 1 should be \"              ShadeMesh International Application\""},
        {"a heading with an answer", WithLine(report, 29, "BBS Description: yes"),
         "line 29 should be \"BBS Description:\""},
    };
    ForEachCase(cases, [](const Case& c) { EXPECT_EQ(WhyNotAnApplicationReport(c.file), c.why); });
}

TEST(ReportReading, Utf8WithUnixLineEnds) {
    struct Case {
        const char* name;
        std::string report;
        std::string text;
    };
    // Only a CR followed by LF counts as a line end and becomes LF. Any other CR is the glyph of
    // code 0x0D, the note.
    const std::vector<Case> cases = {
        {"ASCII", "BBS Name:                My BBS\r\n", "BBS Name:                My BBS\n"},
        {"letters and shades", "Jos\x82 \xB0\xB1\xB2\r\n", "José ░▒▓\n"},
        {"the rule", "\xC4\xC4\r\n", "──\n"},
        {"glyphs of low codes, as the screen shows them", "\x1C\x1E\x7F", "∟▲⌂"},
        {"a CR of its own stays a glyph", "a\rb\r\n", "a♪b\n"},
    };
    ForEachCase(cases, [](const Case& c) { EXPECT_EQ(ApplicationReportInUtf8(c.report), c.text); });
}
