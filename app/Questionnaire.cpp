/*
 * Walks constant tables of questions and stores each reply in the global ApplicationForm through
 * the member pointer held in the table row. Text and number questions go to the field editors,
 * while yes/no questions read single keys and repeat until one fits. Rows are fixed per screen and
 * nothing here scrolls, so a new question needs a free row, and the screen has to be cleared
 * before the next group reuses the same rows.
 */
#include "app/Questionnaire.h"

#include "app/ApplicationForm.h"
#include "fields/NumberField.h"
#include "fields/TextField.h"
#include "screen/Console.h"
#include "screen/ShadedText.h"

namespace {

constexpr TextColour kFieldColour = colour::Cyan;
constexpr TextColour kTextColour = colour::LightCyan;
constexpr std::uint8_t kPromptColumn = 2;
constexpr std::uint8_t kFreeLineLength = 79;
// The check mark's code in code page 437, the PC's text-mode character set.
constexpr std::uint8_t kCheckMark = 0xFB;

using Form = ApplicationFormRecord;

// A text question (answer set) or a number question (number set) of a form screen.
struct FormQuestion {
    std::uint8_t row;
    const char* prompt;
    // Has to clear the prompt, which starts at column 2: the 20 characters of "Enter your BBS
    // Name:" fill columns 2 to 21, and its field starts at 24.
    std::uint8_t fieldColumn;
    // Sixteen bits wide because a number's maximum reaches 9999. AskRequiredText narrows a text's
    // limit to eight bits, so that one must not exceed 255.
    std::int16_t limit;  // a text's maximum length, a number's maximum
    // Exactly one of answer and number is set in a table row; AskFormQuestions tests answer to
    // choose between the two editors.
    ShortText Form::*answer = nullptr;
    std::int16_t Form::*number = nullptr;
    std::int16_t initial = 0;
};

// Field column plus maxLength stays below 80 in both tables; the largest sum is 77, as with column
// 40 and 37 characters for the mail processor.
constexpr FormQuestion Text(std::uint8_t row, const char* prompt, std::uint8_t fieldColumn,
                            std::int16_t maxLength, ShortText Form::*answer) {
    return {row, prompt, fieldColumn, maxLength, answer};
}

// The null answer pointer is what sends the row to AskNumber. Maximum comes before initial here:
// 100, 20 for the age means a limit of 100 and an initial value of 20.
constexpr FormQuestion Number(std::uint8_t row, const char* prompt, std::uint8_t fieldColumn,
                              std::int16_t maximum, std::int16_t initial,
                              std::int16_t Form::*number) {
    return {row, prompt, fieldColumn, maximum, nullptr, number, initial};
}

constexpr FormQuestion kBoardQuestions[] = {
    Text(2, "Enter your BBS Name:", 24, 50, &Form::BbsName),
    Text(3, "Enter your BBS Phone Number:", 32, 20, &Form::BbsPhone),
    Text(4, "Enter your alias as SysOp:", 30, 40, &Form::SysopAlias),
    Number(5, "Enter your age:", 19, 100, 20, &Form::SysopAge),
    Text(6, "Enter your real name:", 25, 50, &Form::RealName),
    Text(7, "Enter your voice phone number:", 34, 20, &Form::VoicePhone),
    Text(8, "Enter your city/state/country:", 34, 41, &Form::Location),
    Text(9, "What kind of modem do you run:", 34, 41, &Form::ModemKind),
    Number(10, "Your current storage in MegaBytes:", 38, 9999, 500, &Form::StorageMb),
    Text(11, "What kind of computer:", 26, 30, &Form::ComputerKind),
    Text(12, "List your BBS Affils:", 25, 50, &Form::Affiliations),
    Text(13, "Enter your BBS Software/Version:", 36, 40, &Form::BbsSoftware),
    Number(14, "How many users does your BBS have:", 38, 999, 50, &Form::UserCount),
    Number(15, "How many calls per day do you get:", 38, 999, 15, &Form::CallsPerDay),
    Text(16, "How long has your BBS been up:", 34, 25, &Form::TimeUp),
    Text(17, "List other nets/addresses:", 31, 40, &Form::OtherNets),
    Text(18, "Enter your BBS NUP:", 25, 40, &Form::BbsNup),
    Text(19, "Enter your BBS Hours of Operation:", 38, 30, &Form::HoursOfOperation),
};

constexpr FormQuestion kMailQuestions[] = {
    Text(2, "What front end mailer do you run:", 37, 40, &Form::FrontEndMailer),
    Text(3, "What mail processor are you running:", 40, 37, &Form::MailProcessor),
    Text(4, "List your modem protocols:", 30, 40, &Form::ModemProtocols),
};

// Row 5 lies between the last mail question on row 4 and the first free-line heading on row 6.
constexpr std::uint8_t kTicRow = 5;
constexpr const char* kTicPrompt = "Do you support TIC files? [Y/N]  ";

// A heading, then three free lines on the rows below it.
struct FreeLineBlock {
    std::uint8_t row;
    const char* heading;
    FreeLines Form::*lines;
};

// Headings are four rows apart because each block takes its own row and three more: the heading on
// row 6 has its lines on 7, 8 and 9, and the next heading follows on 10.
constexpr FreeLineBlock kFreeLineBlocks[] = {
    {6, "Enter 3 lines explaining what you think you are joining:", &Form::JoiningReason},
    {10, "Describe your BBS:  (3 Lines)", &Form::BbsDescription},
    {14, "What can you contribute to SMi? (3 Lines)", &Form::Contribution},
};

struct YesNoQuestion {
    std::uint8_t column;
    std::uint8_t row;
    const char* prompt;
    std::uint8_t Form::*answer;
};

constexpr YesNoQuestion kDeclarations[] = {
    {2, 2, "Do you have the experience to set up a net? [Y/N] ", &Form::HasExperience},
    {2, 3, "Do you have the necessary softwre to set up? [Y/N] ", &Form::HasSoftware},
    {2, 4, "Have you read the rules? [Y/N] ", &Form::ReadRules},
    {2, 5, "Do you realize you can be dismissed at any time? [Y/N] ", &Form::KnowsDismissal},
    {2, 6, "Do you realize that Varrik's decisions are final? [Y/N] ", &Form::AcceptsFinalWord},
};

// Fills the row between the last declaration on 6 and the first category on 8; the categories
// start at column 4, indented under this heading.
constexpr std::uint8_t kCategoriesRow = 7;
constexpr const char* kCategoriesHeading = "Does your BBS carry:";

constexpr YesNoQuestion kContentCategories[] = {
    {4, 8, "PD Shit: ", &Form::CarriesPd},
    {4, 9, "XXX GIFs and Pics:  ", &Form::CarriesGifs},
    {4, 10, "Warez/Elite Files:  ", &Form::CarriesWarez},
    {4, 11, "Virus Development:  ", &Form::CarriesVirus},
    {4, 12, "H/P/A/C:  ", &Form::CarriesHpac},
    {4, 13, "ANSi:  ", &Form::CarriesAnsi},
};

// Changes only a to z, so digits, control codes and bytes above 127 pass through: 'y' gives 121 -
// 97 + 65 = 89, which is 'Y'.
std::uint8_t UpperCase(std::uint8_t key) {
    return key >= 'a' && key <= 'z' ? std::uint8_t(key - 'a' + 'A') : key;
}

bool IsYesOrNo(std::uint8_t answer) { return answer == 'Y' || answer == 'N'; }

void WritePrompt(std::uint8_t column, std::uint8_t row, const char* prompt) {
    MoveCursor(column, row);
    WriteShaded(prompt);
}

// A text answer may be only blanks, but not empty: asked again until it is not.
void AskRequiredText(const FormQuestion& question) {
    ShortText& answer = ApplicationForm.*question.answer;
    do {
        WritePrompt(kPromptColumn, question.row, question.prompt);
        EditTextField(answer, question.fieldColumn, question.row, kFieldColour, kTextColour,
                      std::uint8_t(question.limit));
    } while (answer.Empty());
}

void AskNumber(const FormQuestion& question) {
    WritePrompt(kPromptColumn, question.row, question.prompt);
    EditNumberField(ApplicationForm.*question.number, question.limit, question.initial,
                    question.fieldColumn, question.row, kTextColour, kFieldColour);
}

// N is deduced from the table, so adding a row needs no separate count.
template <std::size_t N>
void AskFormQuestions(const FormQuestion (&questions)[N]) {
    for (const FormQuestion& question : questions) {
        if (question.answer)
            AskRequiredText(question);
        else
            AskNumber(question);
    }
}

// Each line is edited once with no check afterwards, so unlike AskRequiredText this accepts empty
// lines.
void AskFreeLines(const FreeLineBlock& block) {
    WritePrompt(kPromptColumn, block.row, block.heading);
    FreeLines& lines = ApplicationForm.*block.lines;
    for (std::uint8_t line = 0; line < lines.size(); ++line)
        EditTextField(lines[line], kPromptColumn, std::uint8_t(block.row + 1 + line), kFieldColour,
                      kTextColour, kFreeLineLength);
}

template <std::size_t N>
void AskYesNoQuestions(const YesNoQuestion (&questions)[N]) {
    for (const YesNoQuestion& question : questions)
        AskYesNo(question.column, question.row, question.prompt, ApplicationForm.*question.answer);
}

}  // namespace

void AskYesNo(std::uint8_t column, std::uint8_t row, const ShortText& prompt,
              std::uint8_t& answer) {
    // One value per read: the 0 of an extended key is just a wrong answer, and
    // its scan code is then taken like a typed character.
    do {
        MoveCursor(column, row);
        WriteShaded(prompt);
        // Stored on every pass, so the caller's variable holds rejected keys for a while; it is
        // sure to be Y or N only once the loop ends.
        answer = UpperCase(GetKey());
    } while (!IsYesOrNo(answer));
    // Written after the loop, so a rejected key is never shown.
    WriteShaded(ShortText(1, answer));
}

void AskTicSupport() {
    std::uint8_t& answer = ApplicationForm.TicSupport;
    do {
        // Writing the prompt again brings the cursor back to the cell after it, so the next mark
        // replaces the last one. Typing q, then y, shows an X that turns into a check mark.
        WritePrompt(kPromptColumn, kTicRow, kTicPrompt);
        answer = UpperCase(GetKey());
        WriteChar(answer == 'Y' ? kCheckMark : 'X');
    } while (!IsYesOrNo(answer));
}

void AskBoardQuestions() { AskFormQuestions(kBoardQuestions); }

void AskMailQuestions() {
    AskFormQuestions(kMailQuestions);
    AskTicSupport();
    for (const FreeLineBlock& block : kFreeLineBlocks) AskFreeLines(block);
}

void AskDeclarations() {
    AskYesNoQuestions(kDeclarations);
    WritePrompt(kPromptColumn, kCategoriesRow, kCategoriesHeading);
    AskYesNoQuestions(kContentCategories);
}

// The cursor is visible on the two screens with editable fields and hidden for the last, which
// takes only single keys.
void RunQuestionnaire() {
    SetCursorShape(kVisibleCursor);
    AskBoardQuestions();
    ClearScreen();
    AskMailQuestions();
    ClearScreen();
    SetCursorShape(kHiddenCursor);
    AskDeclarations();
    ClearScreen();
}
