#include "app/ApplicationFile.h"

#include <array>
#include <string_view>
#include <variant>

#include "app/ApplicationForm.h"
#include "content/SendingInstructions.h"
#include "pc/Cp437.h"
#include "pc/OutputFile.h"
#include "screen/Console.h"
#include "screen/PausePrompt.h"
#include "screen/ShadedText.h"

ShortText ApplicationFileName;

namespace {

constexpr std::size_t kNameCharacters = 8;

// The board name comes from outside: nothing in it may turn the file name into
// a path or smuggle control codes into it.
bool UnsafeInFileName(std::uint8_t character) {
    return character == ' ' || character == '/' || character == '\\' || character < 32 ||
           character == 127;
}

// --- The sending instructions -----------------------------------------------

void WriteInstructionLine(const ShortText& line) {
    WriteShaded(line);
    WriteLineEnd();
}

// --- The report --------------------------------------------------------------

using Form = ApplicationFormRecord;

struct FreeLine {
    FreeLines Form::*block;
    std::size_t line;
};

// What follows a line's label: nothing, a text, a number, a Y/N letter or one
// line of a free-line block.
using Answer = std::variant<std::monostate, ShortText Form::*, std::int16_t Form::*,
                            std::uint8_t Form::*, FreeLine>;

struct ReportLine {
    std::string_view label;
    Answer answer;
};

constexpr std::array<char, 80> kRule = [] {
    std::array<char, 80> rule{};
    rule.fill('\xC4');
    return rule;
}();

constexpr std::array<ReportLine, 48> kReport = {{
    {"              ShadeMesh International Application", {}},
    {std::string_view(kRule.data(), kRule.size()), {}},
    {"SysOp Handle:            ", &Form::SysopAlias},
    {"SysOp Real Name:         ", &Form::RealName},
    {"SysOp Age:               ", &Form::SysopAge},
    {"SysOp Voice:             ", &Form::VoicePhone},
    {"City/State:              ", &Form::Location},
    {"BBS Name:                ", &Form::BbsName},
    {"BBS Number:              ", &Form::BbsPhone},
    {"BBS Affils:              ", &Form::Affiliations},
    {"BBS Software:            ", &Form::BbsSoftware},
    {"BBS Number of Users:     ", &Form::UserCount},
    {"BBS Calls per Day:       ", &Form::CallsPerDay},
    {"BBS has been up for:     ", &Form::TimeUp},
    {"BBS Hours of Op:         ", &Form::HoursOfOperation},
    {"BBS NUP:                 ", &Form::BbsNup},
    {"BBS Other Nets:          ", &Form::OtherNets},
    {"Front End Mailer:        ", &Form::FrontEndMailer},
    {"Mail Tosser:             ", &Form::MailProcessor},
    {"Computer Type:           ", &Form::ComputerKind},
    {"Storage in Mb:           ", &Form::StorageMb},
    {"Modem Type:              ", &Form::ModemKind},
    {"Modem Protocols:         ", &Form::ModemProtocols},
    {"TIC Support:             ", &Form::TicSupport},
    {"What do they think they are joining:", {}},
    {"  ", FreeLine{&Form::JoiningReason, 0}},
    {"  ", FreeLine{&Form::JoiningReason, 1}},
    {"  ", FreeLine{&Form::JoiningReason, 2}},
    {"BBS Description:", {}},
    {"  ", FreeLine{&Form::BbsDescription, 0}},
    {"  ", FreeLine{&Form::BbsDescription, 1}},
    {"  ", FreeLine{&Form::BbsDescription, 2}},
    {"What can they contribute:", {}},
    {"  ", FreeLine{&Form::Contribution, 0}},
    {"  ", FreeLine{&Form::Contribution, 1}},
    {"  ", FreeLine{&Form::Contribution, 2}},
    {"Necessary Experience:    ", &Form::HasExperience},
    {"Necessary Software:      ", &Form::HasSoftware},
    {"Read the Rules:          ", &Form::ReadRules},
    {"Know about Dismissal:    ", &Form::KnowsDismissal},
    {"Varrik's word is final:  ", &Form::AcceptsFinalWord},
    {"Does their BBS Carry:", {}},
    {"  PD Shit:  ", &Form::CarriesPd},
    {"  XXX GIFs: ", &Form::CarriesGifs},
    {"  Warez:    ", &Form::CarriesWarez},
    {"  Virus:    ", &Form::CarriesVirus},
    {"  H/P/A/C:  ", &Form::CarriesHpac},
    {"  ANSi:     ", &Form::CarriesAnsi},
}};

// Answers follow labels of 25 characters, the carry list's of 12, free lines
// their indent of two.
constexpr bool LabelsLineUp() {
    for (const ReportLine& line : kReport) {
        const std::size_t width = line.label.size();
        if (std::holds_alternative<std::monostate>(line.answer)) continue;
        if (std::holds_alternative<FreeLine>(line.answer) ? width != 2 : width != 25 && width != 12)
            return false;
    }
    return true;
}
static_assert(LabelsLineUp());

template <class... Handlers>
struct Overloaded : Handlers... {
    using Handlers::operator()...;
};
template <class... Handlers>
Overloaded(Handlers...) -> Overloaded<Handlers...>;

void AppendAnswer(std::string& line, const Answer& answer) {
    std::visit(Overloaded{
                   [](std::monostate) {},
                   [&](ShortText Form::*text) { line += (ApplicationForm.*text).View(); },
                   [&](std::int16_t Form::*number) { line += std::to_string(ApplicationForm.*number); },
                   [&](std::uint8_t Form::*letter) { line += char(ApplicationForm.*letter); },
                   [&](FreeLine free) { line += (ApplicationForm.*free.block)[free.line].View(); },
               },
               answer);
}

}  // namespace

void MakeApplicationFileName() {
    const ShortText& board = ApplicationForm.BbsName;
    const std::size_t length = board.Length() < kNameCharacters ? board.Length() : kNameCharacters;
    for (std::size_t i = 0; i < length; ++i)
        ApplicationFileName.Append(UnsafeInFileName(board[i]) ? std::uint8_t('_') : board[i]);
    ApplicationFileName.Append(ShortText(".APP"));
}

std::string HostApplicationFileName() {
    std::string name;
    for (std::uint8_t character : ApplicationFileName) {
        if (character < 128)
            name += char(character);
        else
            name += pc::Cp437Utf8(character);
    }
    return name;
}

void ShowSendingInstructions() {
    WriteInstructionLine(ShortText(InstructionsBefore));
    WriteInstructionLine(ShortText(InstructionsSendPrefix) + ApplicationFileName +
                         ShortText(InstructionsSendSuffix));
    for (std::string_view line : InstructionsAfter) WriteInstructionLine(ShortText(line));
    ShowPausePrompt(31, 24);
    GetKey();
}

void WriteApplicationFile() {
    pc::OutputFile file(HostApplicationFileName());
    std::string line;
    for (const ReportLine& entry : kReport) {
        line.assign(entry.label);
        AppendAnswer(line, entry.answer);
        line += "\r\n";
        file.Write(line);
    }
    file.Close();
}
