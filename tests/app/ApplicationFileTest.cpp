#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <csignal>
#include <filesystem>
#include <cstring>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <sys/resource.h>

#include "app/ApplicationFile.h"
#include "app/ApplicationForm.h"
#include "host/posix/PosixDisk.h"
#include "pc/ProgramHalt.h"
#include "screen/Console.h"
#include "tests/support/CaseTable.h"
#include "tests/support/HeadlessRun.h"
#include "tests/support/ScratchDirectory.h"

namespace {

namespace fs = std::filesystem;

const fs::path kFixtures = fs::path(SMIAPP_SOURCE_DIR) / "tests/app/fixtures";

// The answers behind fixtures/filled-form.APP.expected: a 0 and the largest storage, a
// code page 437 letter and shades, a full free line and empty ones.
void FillTypicalForm() {
    ApplicationFormRecord& form = ApplicationForm;
    form.BbsName = "My BBS";
    form.BbsPhone = "+1 555 0100";
    form.SysopAlias = "Ochre Vex";
    form.SysopAge = 0;
    form.RealName = "Jos\x82 Ruiz";
    form.VoicePhone = "555-0199";
    form.Location = "Springfield, IL";
    form.ModemKind = "USR Courier HST";
    form.StorageMb = 9999;
    form.ComputerKind = "386DX-40";
    form.Affiliations = "none";
    form.BbsSoftware = "Renegade";
    form.UserCount = 120;
    form.CallsPerDay = 45;
    form.TimeUp = "2 years";
    form.OtherNets = "FidoNet";
    form.BbsNup = "secret";
    form.HoursOfOperation = "24 hours";
    form.FrontEndMailer = "FrontDoor";
    form.MailProcessor = "Squish";
    form.ModemProtocols = "V.32bis";
    form.TicSupport = 'Y';
    form.JoiningReason = {"A network of boards that trade mail.", "", ""};
    form.BbsDescription = {ShortText(79, 'X'), "Files and \xB0\xB1\xB2 art.", ""};
    form.Contribution = {"", "", ""};
    form.HasExperience = 'Y';
    form.HasSoftware = 'N';
    form.ReadRules = 'Y';
    form.KnowsDismissal = 'Y';
    form.AcceptsFinalWord = 'Y';
    form.CarriesPd = 'Y';
    form.CarriesGifs = 'N';
    form.CarriesWarez = 'N';
    form.CarriesVirus = 'N';
    form.CarriesHpac = 'N';
    form.CarriesAnsi = 'Y';
}

// FillTypicalForm with long answers: a report of over 4 KB.
void FillLargeForm() {
    FillTypicalForm();
    for (ShortText* text : {&ApplicationForm.SysopAlias, &ApplicationForm.RealName, &ApplicationForm.Location,
                            &ApplicationForm.BbsSoftware, &ApplicationForm.OtherNets, &ApplicationForm.FrontEndMailer,
                            &ApplicationForm.MailProcessor, &ApplicationForm.ModemProtocols,
                            &ApplicationForm.ComputerKind, &ApplicationForm.ModemKind, &ApplicationForm.TimeUp,
                            &ApplicationForm.Affiliations, &ApplicationForm.BbsNup, &ApplicationForm.HoursOfOperation,
                            &ApplicationForm.VoicePhone, &ApplicationForm.BbsPhone})
        *text = ShortText(255, 'M');
}

struct Halt {
    int status = 0;
    std::string report;
    std::string notice;
    std::string lastCopy;
};

Halt WriteExpectingHalt() {
    try {
        WriteApplicationFile();
    } catch (const pc::ProgramHalt& halt) {
        return {halt.ExitStatus(), halt.Report(), halt.Notice(), halt.LastCopy()};
    }
    ADD_FAILURE() << "the write did not fail";
    return {};
}

std::string ErrorReportStart(int code) {
    char digits[4];
    std::snprintf(digits, sizeof digits, "%03d", code);
    return std::string("Runtime error ") + digits + " at ";
}

const std::string kEarlierReport = "an earlier application\r\n";

// The report writer's call that is to fail: the line of app/ApplicationFile.cpp
// on which it stands, found in the source so that the test follows edits.
enum class Call { Open, Write, Close };

int SourceLineOf(Call call) {
    const char* const text = call == Call::Open    ? "pc::OutputFile file("
                             : call == Call::Write ? "file.Write("
                                                   : "file.Close(";
    std::istringstream source(ReadWholeFile(fs::path(SMIAPP_SOURCE_DIR) / "app/ApplicationFile.cpp"));
    int number = 0;
    for (std::string line; std::getline(source, line);)
        if (++number, line.find(text) != std::string::npos) return number;
    ADD_FAILURE() << text << " is not in app/ApplicationFile.cpp";
    return 0;
}

// The report as a write that works gives it, for the form as it stands.
std::string ReportWrittenElsewhere() {
    ScratchDirectory elsewhere;
    WriteApplicationFile();
    return ReadWholeFile(HostApplicationFileName());
}

// Where the report went when its own file failed: saved in the temporary
// directory, else in /tmp, else nowhere, for the reason given, and printed.
struct Copy {
    enum Where { InTemporary, InSlashTmp, Nowhere } where = InTemporary;
    int error = 0;  // when nowhere
};

// A failed write stops with the host's error number at the report writer's
// call that failed, removes what it began and leaves the earlier file as it
// was. Its notice names the file and the reason, and the copy of the whole
// report, private to the user, or says it is printed (the halt's last copy).
Halt ExpectFailureChangesNothing(int expectedError, Call failing, Copy copy = {},
                                 const TemporaryDirectory* temporary = nullptr) {
    std::optional<TemporaryDirectory> own;
    if (!temporary) temporary = &own.emplace();
    const auto before = DirectoryContents();
    const Halt halt = WriteExpectingHalt();
    EXPECT_EQ(halt.status, expectedError) << halt.report;
    EXPECT_EQ(halt.report, ErrorReportStart(expectedError) + "app/ApplicationFile.cpp:" +
                               std::to_string(SourceLineOf(failing)) + ".\r\n");
    EXPECT_EQ(DirectoryContents(), before);

    const std::string failure =
        "cannot write " + HostApplicationFileName() + ": " + std::strerror(expectedError);
    if (copy.where == Copy::Nowhere) {
        EXPECT_EQ(halt.notice, failure + "; cannot save it in " + std::getenv("TMPDIR") + " or /tmp either: " +
                                   std::strerror(copy.error) + "; printed it on standard output instead");
        EXPECT_TRUE(temporary->Contents().empty());
        return halt;
    }
    EXPECT_TRUE(halt.lastCopy.empty()) << "printed only when nothing else keeps it";
    fs::path path;
    if (copy.where == Copy::InTemporary) {
        const auto saved = temporary->Contents();
        EXPECT_EQ(saved.size(), 1u) << halt.notice;
        if (saved.size() != 1) return halt;
        path = temporary->Path() / saved.begin()->first;
    } else {
        const std::size_t at = halt.notice.find("; saved it as /tmp/");
        EXPECT_NE(at, std::string::npos) << halt.notice;
        if (at == std::string::npos) return halt;
        path = halt.notice.substr(at + 14, halt.notice.size() - at - 14 - 8);
        EXPECT_EQ(path.parent_path(), "/tmp");
    }
    EXPECT_EQ(halt.notice, failure + "; saved it as " + path.string() + " instead");
    const std::string saved = ReadWholeFile(path);
    EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    if (copy.where == Copy::InSlashTmp) fs::remove(path);
    const std::string unusable = std::getenv("TMPDIR");
    ::setenv("TMPDIR", temporary->Path().c_str(), 1);  // for the scratch directory of the report's own write
    EXPECT_EQ(saved, ReportWrittenElsewhere());
    ::setenv("TMPDIR", unusable.c_str(), 1);
    const std::string stem = HostApplicationFileName().substr(0, HostApplicationFileName().size() - 4);
    EXPECT_TRUE(path.filename().string().starts_with(stem + "-")) << path;
    EXPECT_EQ(path.extension(), ".APP");
    return halt;
}

}  // namespace

TEST(ApplicationFile, NameIsABareNameFromTheFirstEightCharacters) {
    struct Case {
        const char* board;
        const char* name;      // ApplicationFileName, code page 437
        const char* hostName;  // what lands in the directory
    } cases[] = {
        {"My BBS", "My_BBS.APP", "My_BBS.APP"},
        {"The Grand Board", "The_Gran.APP", "The_Gran.APP"},
        {"X", "X.APP", "X.APP"},
        {" Alpha", "_Alpha.APP", "_Alpha.APP"},
        {"        ", "________.APP", "________.APP"},
        {"my bbs", "my_bbs.APP", "my_bbs.APP"},
        {"../etc", ".._etc.APP", ".._etc.APP"},
        {"a/b", "a_b.APP", "a_b.APP"},
        {"C:\\DOS\\x", "C:_DOS_x.APP", "C:_DOS_x.APP"},
        {"\x1B[2J\x07\x7F", "_[2J__.APP", "_[2J__.APP"},
        {"Caf\x82 Bar", "Caf\x82_Bar.APP", "Caf\xC3\xA9_Bar.APP"},
        {"\xC4\xB0\xE1\xFE!", "\xC4\xB0\xE1\xFE!.APP", "\xE2\x94\x80\xE2\x96\x91\xC3\x9F\xE2\x96\xA0!.APP"},
    };
    ForEachCase(cases, [&](const Case& c) {
        SCOPED_TRACE(c.board);
        HeadlessRun run;
        ApplicationForm.BbsName = c.board;
        MakeApplicationFileName();
        EXPECT_EQ(ApplicationFileName.Str(), c.name);
        WriteApplicationFile();
        const auto& contents = run.Disk().Files();
        ASSERT_EQ(contents.size(), 1u);
        EXPECT_EQ(contents.begin()->first, c.hostName);
    });
}

TEST(ApplicationFile, InstructionsNameTheFileAndWaitForOneKey) {
    HeadlessRun run({Keys("kx")});
    ApplicationForm.BbsName = "a/b c";
    MakeApplicationFileName();
    ShowSendingInstructions();
    const char* const lines[] = {
        "If you are interested in joining ShadeMesh, use the application generator and",
        "send a_b_c.APP to Ochre Vex on Tarnished Hollow by either",
        "applying to the board and uploading it or by using the SMi Options at the",
        "matrix.  Please remember to fill out the application form entirely.  Your",
        "request will be processed, and a reply will be sent to your board within",
        "48hrs.  Please be advised that you must poll the ShaedMesh Host, or a local",
        "hub, for your feeds, and that ShadeMesh Host will in no way send feeds to you.",
        "You are responsible for making the calls.  And there is a mandatory polling of",
        "at least twice a week.",
    };
    for (int row = 1; row <= 9; ++row) EXPECT_EQ(run.Screen().RowTrimmed(row), lines[row - 1]);
    EXPECT_EQ(run.Screen().RowTrimmed(10), "");
    EXPECT_EQ(run.Screen().Text(24, 31, 17), "[ ] [  PAUSE] [ ]");
    // The name is shaded like the rest of its line.
    const std::string shades = "787878FF";  // a _ b _ c . A P
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(run.Screen().Attribute(2, 6 + i), std::stoi(shades.substr(i, 1), nullptr, 16)) << i;
    EXPECT_EQ(run.NowMs(), 900.001);
    EXPECT_EQ(GetKey(), 'x') << "one key taken, the next one left";
}

TEST(ApplicationFile, ReportMatchesTheFixtureByteForByte) {
    HeadlessRun run;
    FillTypicalForm();
    MakeApplicationFileName();
    WriteApplicationFile();
    const std::string report = run.Disk().Files().at("My_BBS.APP");
    EXPECT_EQ(report, ReadWholeFile(kFixtures / "filled-form.APP.expected"));

    std::size_t lines = 0;
    for (std::size_t at = 0; (at = report.find("\r\n", at)) != std::string::npos; at += 2) ++lines;
    EXPECT_EQ(lines, 48u);
    EXPECT_EQ(report.substr(report.size() - 2), "\r\n");
    EXPECT_NE(report.find("\r\n  " + std::string(79, 'X') + "\r\n"), std::string::npos)
        << "a full free line gives 81 characters";
    EXPECT_NE(report.find("\r\nTIC Support:             Y\r\n"), std::string::npos);
    EXPECT_NE(report.find("\r\n  \r\n  \r\nBBS Description:"), std::string::npos)
        << "empty free lines are two blanks";
}

TEST(ApplicationFile, AnUnansweredFormStillGives48Lines) {
    HeadlessRun run;
    ApplicationForm.BbsName = "X";
    MakeApplicationFileName();
    WriteApplicationFile();
    const std::string report = run.Disk().Files().at("X.APP");
    EXPECT_NE(report.find("\r\nSysOp Age:               0\r\n"), std::string::npos);
    std::size_t lines = 0;
    for (char c : report) lines += c == '\n';
    EXPECT_EQ(lines, 48u);
}

TEST(ApplicationFile, ReplacesAnEarlierFileAndLeavesNothingElse) {
    ScratchDirectory scratch;
    posix::PosixDisk files;
    HeadlessRun run(files);
    WriteWholeFile("My_BBS.APP", kEarlierReport);
    FillTypicalForm();
    MakeApplicationFileName();
    WriteApplicationFile();
    const std::map<std::string, std::string> expected = {
        {"My_BBS.APP", ReadWholeFile(kFixtures / "filled-form.APP.expected")}};
    EXPECT_EQ(DirectoryContents(), expected);
}

TEST(ApplicationFile, CreatedWithTheUsualPermissions) {
    ScratchDirectory scratch;
    posix::PosixDisk files;
    HeadlessRun run(files);
    const mode_t previous = ::umask(022);
    ApplicationForm.BbsName = "X";
    MakeApplicationFileName();
    WriteApplicationFile();
    ::umask(previous);
    EXPECT_EQ(fs::status("X.APP").permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                  fs::perms::others_read);
}

TEST(ApplicationFile, ReadOnlyDirectory) {
    ScratchDirectory scratch;
    posix::PosixDisk files;
    HeadlessRun run(files);
    FillTypicalForm();
    MakeApplicationFileName();
    if (::geteuid() == 0) {
        // Root writes into any directory whatever its permissions: take a
        // read-only file system instead.
        ScratchDisk disk(scratch.Path() / "disk", "size=64k");
        if (!disk.Mounted()) GTEST_SKIP() << "cannot mount a tmpfs here";
        WriteWholeFile("My_BBS.APP", kEarlierReport);
        ASSERT_TRUE(disk.MakeReadOnly());
        ExpectFailureChangesNothing(EROFS, Call::Open);
    } else {
        // A report the user may write would be overwritten in place: not this one.
        WriteWholeFile("My_BBS.APP", kEarlierReport);
        fs::permissions("My_BBS.APP", fs::perms::owner_read);
        fs::permissions(scratch.Path(), fs::perms::owner_read | fs::perms::owner_exec);
        ExpectFailureChangesNothing(EACCES, Call::Open);
    }
}

// A full disk: the new report fails as it is written, or, where the earlier
// one is overwritten in place to keep its link, before a byte of it changes.
TEST(ApplicationFile, FullDisk) {
    struct Case {
        const char* name;
        const char* size;  // of the disk, in pages of 4 KB
        bool linked;       // the earlier report has a second name
        Call failing;
    } cases[] = {
        {"the new report's own file", "size=8k", false, Call::Write},
        {"the earlier report overwritten in place", "size=12k", true, Call::Close},
    };
    ForEachCase(cases, [](const Case& c) {
        ScratchDirectory scratch;
        posix::PosixDisk files;
        HeadlessRun run(files);
        ScratchDisk disk(scratch.Path() / "disk", c.size);
        if (!disk.Mounted()) GTEST_SKIP() << "mounting a tmpfs needs root";
        WriteWholeFile("My_BBS.APP", kEarlierReport);  // takes a page
        if (c.linked) fs::create_hard_link("My_BBS.APP", "other name");
        FillLargeForm();  // the new one takes two; beside its temporary file the earlier one has no room to grow
        MakeApplicationFileName();
        ExpectFailureChangesNothing(ENOSPC, c.failing);
        if (c.linked) {
            EXPECT_EQ(ReadWholeFile("other name"), kEarlierReport);
        }
    });
}

TEST(ApplicationFile, WriteBeyondTheFileSizeLimit) {
    ScratchDirectory scratch;
    posix::PosixDisk files;
    HeadlessRun run(files);
    WriteWholeFile("My_BBS.APP", kEarlierReport);
    FillTypicalForm();
    MakeApplicationFileName();
    rlimit previous{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
    rlimit small = previous;
    small.rlim_cur = 512;  // the report is some 1.4 KB
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The limit holds for every file the process writes: the copies fail
    // too, and the report is printed, as the user reads it.
    const Halt halt = ExpectFailureChangesNothing(EFBIG, Call::Write, Copy{Copy::Nowhere, EFBIG});
    ::setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_EQ(halt.lastCopy, ApplicationReportInUtf8(ReadWholeFile(kFixtures / "filled-form.APP.expected")));
}

TEST(ApplicationFile, NameTakenByADirectory) {
    // Everything is written and flushed; only the last step, the rename, fails.
    ScratchDirectory scratch;
    posix::PosixDisk files;
    HeadlessRun run(files);
    fs::create_directory("My_BBS.APP");
    WriteWholeFile("My_BBS.APP/inside", kEarlierReport);
    FillTypicalForm();
    MakeApplicationFileName();
    ExpectFailureChangesNothing(EISDIR, Call::Close);
    EXPECT_EQ(ReadWholeFile("My_BBS.APP/inside"), kEarlierReport);
}

// A $TMPDIR that is missing, no directory, or cannot take the copy: /tmp does.
TEST(ApplicationFile, ATemporaryDirectoryThatCannotTakeTheCopyGivesWayToSlashTmp) {
    const char* cases[] = {"missing", "a file"};
    ForEachCase(cases, [](const char* c) {
        ScratchDirectory scratch;
        posix::PosixDisk files;
        HeadlessRun run(files);
        TemporaryDirectory temporary;
        const fs::path unusable = temporary.Path() / c;
        if (std::string(c) == "a file") WriteWholeFile(unusable, "");
        ::setenv("TMPDIR", unusable.c_str(), 1);
        fs::create_directory("My_BBS.APP");
        FillTypicalForm();
        MakeApplicationFileName();
        ExpectFailureChangesNothing(EISDIR, Call::Close, Copy{Copy::InSlashTmp}, &temporary);
    });
}

TEST(ApplicationFile, TheNoticeOfAWrittenReport) {
    HeadlessRun run;
    ApplicationForm.BbsName = "Caf\x82 Bar";
    MakeApplicationFileName();
    EXPECT_EQ(ApplicationFileNotice(), "wrote Caf\xC3\xA9_Bar.APP (48 lines, code page 437, CR LF)");
}

TEST(ApplicationFile, ATemporaryDirectoryNamedWithItsSlash) {
    ScratchDirectory scratch;
    posix::PosixDisk files;
    HeadlessRun run(files);
    TemporaryDirectory temporary;
    ::setenv("TMPDIR", (temporary.Path().string() + "/").c_str(), 1);
    fs::create_directory("My_BBS.APP");
    FillTypicalForm();
    MakeApplicationFileName();
    ExpectFailureChangesNothing(EISDIR, Call::Close, {}, &temporary);
}

// A full file system that holds both the directory and $TMPDIR: the copy goes
// to /tmp; with /tmp full as well, nothing can be saved and the report is
// printed. (Mounts need root; they stay in the test's own mount namespace.)
TEST(ApplicationFile, AFullDiskUnderTheTemporaryDirectoryTooLeavesSlashTmpThenStandardOutput) {
    for (const bool slashTmpFull : {false, true}) {
        SCOPED_TRACE(slashTmpFull ? "/tmp full too" : "/tmp free");
        ScratchDirectory scratch;
        posix::PosixDisk files;
        HeadlessRun run(files);
        FillLargeForm();
        MakeApplicationFileName();
        const std::string expected = ReportWrittenElsewhere();

        ScratchDisk disk(scratch.Path() / "disk", "size=8k");
        if (!disk.Mounted()) GTEST_SKIP() << "mounting a tmpfs needs root";
        const int diskDirectory = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        WriteWholeFile("My_BBS.APP", kEarlierReport);  // takes one of the two pages
        fs::create_directory("tmp");
        const std::optional<std::string> previous =
            std::getenv("TMPDIR") ? std::optional<std::string>(std::getenv("TMPDIR")) : std::nullopt;
        // Named from the directory: a tmpfs over /tmp hides the scratch directory's own path.
        ::setenv("TMPDIR", "tmp", 1);
        std::optional<ScratchDisk> slashTmp;
        if (slashTmpFull) {
            slashTmp.emplace("/tmp", "size=4k");
            ASSERT_TRUE(slashTmp->Mounted());
            ASSERT_EQ(::fchdir(diskDirectory), 0);
            EXPECT_THROW(WriteWholeFile("/tmp/filler", std::string(8192, 'f')), std::runtime_error);
        }
        const auto before = DirectoryContents(".");
        const Halt halt = WriteExpectingHalt();
        EXPECT_EQ(halt.status, ENOSPC);
        EXPECT_EQ(DirectoryContents("."), before) << "the earlier report kept, nothing else left";
        const std::string failure = "cannot write My_BBS.APP: " + std::string(std::strerror(ENOSPC));
        if (slashTmpFull) {
            EXPECT_EQ(halt.notice, failure + "; cannot save it in tmp or /tmp either: " + std::strerror(ENOSPC) +
                                       "; printed it on standard output instead");
            EXPECT_EQ(halt.lastCopy, ApplicationReportInUtf8(expected));
        } else {
            const std::string start = failure + "; saved it as /tmp/My_BBS-";
            ASSERT_TRUE(halt.notice.starts_with(start)) << halt.notice;
            const fs::path copy = halt.notice.substr(start.size() - 12, halt.notice.size() - start.size() + 12 - 8);
            EXPECT_EQ(halt.notice, failure + "; saved it as " + copy.string() + " instead");
            EXPECT_EQ(ReadWholeFile(copy), expected);
            EXPECT_EQ(halt.lastCopy, "");
            fs::remove(copy);
        }
        EXPECT_TRUE(fs::is_empty("tmp"));
        slashTmp.reset();
        ::close(diskDirectory);
        if (previous)
            ::setenv("TMPDIR", previous->c_str(), 1);
        else
            ::unsetenv("TMPDIR");
    }
}
