/*
 * Builds the scripted key presses that fill in a whole questionnaire, and checks the global form
 * they should leave behind. Each screen's keys come from a builder of their own, and these are
 * joined in screen order. The typed texts and the expected values are separate literals, so a
 * changed answer must be changed in both places.
 */
#include "tests/app/QuestionnaireKeys.h"

#include <gtest/gtest.h>

#include "app/ApplicationForm.h"

namespace {

void Answer(std::vector<ScriptPart>& keys, const char* typed) {
    keys.push_back(Keys(typed));
    keys.push_back(pc::key::Enter);
}

}  // namespace

// An empty string leaves just the Enter, which accepts the number already offered: the four here
// end up as age 20, storage 500, 50 users and 15 calls a day.
std::vector<ScriptPart> BoardScreenKeys() {
    std::vector<ScriptPart> keys;
    for (const char* typed :
         {"My BBS", "555-0100", "Sysop", "", "Jo Doe", "555-0199", "Springfield/IL/USA",
          "USR 14400", "", "386DX-40", "None", "RA 2.00", "", "", "2 years", "none", "40", "24h"})
        Answer(keys, typed);  // "" is Enter on a number field
    return keys;
}

std::vector<ScriptPart> MailScreenKeys() {
    std::vector<ScriptPart> keys;
    for (const char* typed : {"FrontDoor 2.02", "Squish", "V.32bis"}) Answer(keys, typed);
    // Pushed without Answer() because a yes/no question takes the single key; an Enter here would
    // go to the next question.
    keys.push_back(Keys("y"));
    // Three free texts of three lines each, so a text of one line still needs two bare Enters to
    // get past the rest.
    for (const char* typed : {"A net", "", "", "A small board", "", "", "Files", "", ""})
        Answer(keys, typed);
    return keys;
}

// Eleven single keys, in both cases, since the form stores capitals either way: "yYnN" is kept as
// "YYNN".
std::vector<ScriptPart> DeclarationScreenKeys() { return {Keys("yYnNyYnnyNY")}; }

std::vector<ScriptPart> QuestionnaireKeys() {
    std::vector<ScriptPart> keys = BoardScreenKeys();
    for (auto part : {MailScreenKeys(), DeclarationScreenKeys()})
        keys.insert(keys.end(), part.begin(), part.end());
    return keys;
}

void ExpectQuestionnaireAnswers() {
    const ApplicationFormRecord& form = ApplicationForm;
    EXPECT_EQ(form.BbsName.Str(), "My BBS");
    EXPECT_EQ(form.BbsPhone.Str(), "555-0100");
    EXPECT_EQ(form.SysopAlias.Str(), "Sysop");
    EXPECT_EQ(form.SysopAge, 20);
    EXPECT_EQ(form.RealName.Str(), "Jo Doe");
    EXPECT_EQ(form.VoicePhone.Str(), "555-0199");
    EXPECT_EQ(form.Location.Str(), "Springfield/IL/USA");
    EXPECT_EQ(form.ModemKind.Str(), "USR 14400");
    EXPECT_EQ(form.StorageMb, 500);
    EXPECT_EQ(form.ComputerKind.Str(), "386DX-40");
    EXPECT_EQ(form.Affiliations.Str(), "None");
    EXPECT_EQ(form.BbsSoftware.Str(), "RA 2.00");
    EXPECT_EQ(form.UserCount, 50);
    EXPECT_EQ(form.CallsPerDay, 15);
    EXPECT_EQ(form.TimeUp.Str(), "2 years");
    EXPECT_EQ(form.OtherNets.Str(), "none");
    EXPECT_EQ(form.BbsNup.Str(), "40");
    EXPECT_EQ(form.HoursOfOperation.Str(), "24h");
    EXPECT_EQ(form.FrontEndMailer.Str(), "FrontDoor 2.02");
    EXPECT_EQ(form.MailProcessor.Str(), "Squish");
    EXPECT_EQ(form.ModemProtocols.Str(), "V.32bis");
    EXPECT_EQ(form.TicSupport, 'Y');
    EXPECT_EQ(form.JoiningReason, (FreeLines{"A net", "", ""}));
    EXPECT_EQ(form.BbsDescription, (FreeLines{"A small board", "", ""}));
    EXPECT_EQ(form.Contribution, (FreeLines{"Files", "", ""}));
    // Listed in the order the questions are asked, so that entry i belongs to key i of
    // DeclarationScreenKeys() and letter i below; the loop's 11 must match all three.
    const std::uint8_t ApplicationFormRecord::*letters[] = {
        &ApplicationFormRecord::HasExperience, &ApplicationFormRecord::HasSoftware,
        &ApplicationFormRecord::ReadRules,     &ApplicationFormRecord::KnowsDismissal,
        &ApplicationFormRecord::AcceptsFinalWord, &ApplicationFormRecord::CarriesPd,
        &ApplicationFormRecord::CarriesGifs,   &ApplicationFormRecord::CarriesWarez,
        &ApplicationFormRecord::CarriesVirus,  &ApplicationFormRecord::CarriesHpac,
        &ApplicationFormRecord::CarriesAnsi};
    const char* expected = "YYNNYYNNYNY";
    for (int i = 0; i < 11; ++i) EXPECT_EQ(form.*letters[i], expected[i]) << "answer " << i;
}

// Reads just the key of each event, so any timing in the script is dropped.
std::string TypedKeys(const std::vector<ScriptPart>& parts) {
    std::string typed;
    for (const ScriptPart& part : parts)
        for (const headless::ScriptEvent& event : part.events)
            typed += event.event.key == pc::key::Enter ? '\r' : char(pc::CharacterOf(event.event.key));
    return typed;
}
