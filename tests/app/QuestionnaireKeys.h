#pragma once

#include <string>
#include <vector>

#include "tests/support/HeadlessRun.h"

// The keys of one whole questionnaire as an applicant types them: every text
// answered, Enter on every number field, a mix of yes and no.
std::vector<ScriptPart> BoardScreenKeys();
std::vector<ScriptPart> MailScreenKeys();
std::vector<ScriptPart> DeclarationScreenKeys();
std::vector<ScriptPart> QuestionnaireKeys();

// Keys as the bytes a terminal sends for them: the characters, and CR for Enter.
std::string TypedKeys(const std::vector<ScriptPart>& parts);

// Checks that ApplicationForm holds what QuestionnaireKeys() typed.
void ExpectQuestionnaireAnswers();
