// The program in a web page: main runs it as in a terminal, but on the web
// host, and the page shows how the run ended instead of a shell. The report
// is written to the module's file system and offered to the page for download.
#include <exception>
#include <string>

#include "app/ProgramSequence.h"
#include "host/posix/PosixDisk.h"
#include "host/web/PageDisk.h"
#include "host/web/WebHost.h"
#include "pc/Machine.h"
#include "pc/ProgramHalt.h"
#ifdef SMIAPP_PAGE_TEST
#include "tools/PageTestPage.h"
#endif

int main() {
    web::WebHost page;
#ifdef SMIAPP_PAGE_TEST
    pc::Host& host = page_test::TestPageHost(page);  // the browser test's build
#else
    pc::Host& host = page;
#endif
    int status = 0;
    std::string report;
    try {
        posix::PosixDisk files;
        web::PageDisk disk(files, web::OfferToThePage);
        pc::Machine machine(host, disk);
        pc::MachineScope scope(machine);
        machine.Advance(0);
        status = RunProgram();
    } catch (const pc::ProgramHalt& halt) {
        status = halt.ExitStatus();
        report = halt.Report();
    } catch (const std::exception& error) {
        status = 1;
        report = std::string("smiapp: ") + error.what() + "\r\n";
    }
    page.End(status, report);
    return status;
}
