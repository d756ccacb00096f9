#pragma once

#include <string>
#include <string_view>

#include "screen/ShortText.h"

// The application report's file name: up to eight characters of the board
// name, then ".APP". Empty until MakeApplicationFileName().
extern ShortText ApplicationFileName;

// Builds ApplicationFileName from BbsName. Blanks, '/', '\' and the control
// codes become "_", so the name is always a bare name in the current directory.
void MakeApplicationFileName();

// The name handed to the host's file system: ApplicationFileName with every
// character above 127 in its UTF-8 form.
std::string HostApplicationFileName();

// Tells the applicant where to send the file, then waits for a key. Every
// answer is in by then, so the report is not lost should the run end here:
// when the input ends (a hang-up, a closed window) it is written before the
// halt goes on, whose notice says so; when a signal ends the process, the
// host's disk writes it on the way out. A Ctrl-C stops with nothing written.
void ShowSendingInstructions();

// Writes the 48-line application report from ApplicationForm into the file
// named by ApplicationFileName, replacing an earlier one only once complete.
// Should that fail, the halt's notice says why and where a copy was kept:
// saved elsewhere, or, where nothing can be saved, printed on standard output
// in UTF-8 (ProgramHalt::LastCopy).
void WriteApplicationFile();

// What the user is told once the report is written:
// "wrote My_BBS.APP (48 lines, code page 437, CR LF)".
std::string ApplicationFileNotice();

// Why `file` is not a report as WriteApplicationFile writes one ("line 3
// should begin \"SysOp Handle:\""), or empty when it is: 48 lines, each
// ending in CR LF, each beginning with its label.
std::string WhyNotAnApplicationReport(std::string_view file);

// A report as a Unix terminal shows it: each code page 437 character in
// UTF-8, each CR LF a LF.
std::string ApplicationReportInUtf8(std::string_view report);
