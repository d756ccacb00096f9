/*
 * Checks web::PageDisk, a disk laid over another that also hands finished files to a callback.
 * Page puts it over a MemoryDisk and records what the callback gets, so a test can compare the
 * offer with what the disk underneath holds. A file goes through Create, then Write by its handle,
 * then either Commit, which makes the offer, or Abandon, which makes none.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <utility>
#include <vector>

#include "host/headless/MemoryDisk.h"
#include "host/web/PageDisk.h"

namespace {

using Step = headless::MemoryDisk::Step;
using Offered = std::vector<std::pair<std::string, std::string>>;

struct Page {
    headless::MemoryDisk files;
    Offered offered;
    // Declared last because it is built from files and its callback fills offered. The callback
    // holds this, so a copied or moved Page would still record into the old one.
    web::PageDisk disk{files, [this](const std::string& name, std::string_view bytes) {
                           offered.emplace_back(name, std::string(bytes));
                       }};
};

}  // namespace

// Whatever its name, a file written whole is offered once, as written; the
// page learns of no file that never became whole.
TEST(PageDisk, OffersEachFinishedFileUnderItsName) {
    for (const char* name : {"My_BBS.APP", ".._etc.APP", ".APP", "Caf\xC3\xA9_Bar.APP"}) {
        SCOPED_TRACE(name);
        Page page;
        pc::Disk::Handle handle = 0;
        ASSERT_EQ(page.disk.Create(name, handle), 0);
        ASSERT_EQ(page.disk.Write(handle, "first line\r\n"), 0);
        // The length keeps the leading zero byte, without which the string would be empty. These 4
        // bytes after the first 12 make the 16 expected below.
        ASSERT_EQ(page.disk.Write(handle, std::string("\0\xB0\r\n", 4)), 0);
        EXPECT_TRUE(page.offered.empty()) << "not before it is whole";
        ASSERT_EQ(page.disk.Commit(handle), 0);
        EXPECT_EQ(page.offered, (Offered{{name, std::string("first line\r\n\0\xB0\r\n", 16)}}));
        EXPECT_EQ(page.files.Files().at(name), page.offered.front().second);
    }
}

TEST(PageDisk, OffersNothingOfAFileThatFailsOrIsAbandoned) {
    Page failed;
    // Only Commit is refused, so Create and Write succeed and the failure falls on the step that
    // would make the offer.
    failed.files.Refuse(Step::Commit, EISDIR);
    pc::Disk::Handle handle = 0;
    ASSERT_EQ(failed.disk.Create("X.APP", handle), 0);
    ASSERT_EQ(failed.disk.Write(handle, "whole"), 0);
    EXPECT_EQ(failed.disk.Commit(handle), EISDIR) << "the disk's own error";
    EXPECT_TRUE(failed.offered.empty());

    Page abandoned;
    ASSERT_EQ(abandoned.disk.Create("X.APP", handle), 0);
    ASSERT_EQ(abandoned.disk.Write(handle, "half"), 0);
    abandoned.disk.Abandon(handle);
    EXPECT_TRUE(abandoned.offered.empty());
    EXPECT_EQ(abandoned.files.Unfinished(), 0u) << "abandoned on the disk underneath too";
}

// A report kept for a sudden end is the disk underneath's to keep: the page's
// disk passes the keeping and the forgetting on.
TEST(PageDisk, PassesOnWhatIsKeptForASuddenEnd) {
    Page page;
    page.disk.KeepOnSuddenEnd("My_BBS.APP", "report\r\n", "report\n", "wrote My_BBS.APP");
    // An ASSERT, since the lines below dereference the result.
    ASSERT_TRUE(page.files.KeptOnSuddenEnd());
    EXPECT_EQ(page.files.KeptOnSuddenEnd()->name, "My_BBS.APP");
    EXPECT_EQ(page.files.KeptOnSuddenEnd()->contents, "report\r\n");
    page.disk.ForgetSuddenEnd();
    EXPECT_FALSE(page.files.KeptOnSuddenEnd());
    EXPECT_TRUE(page.offered.empty()) << "nothing is offered for a file not yet written";
}
