#pragma once

#include <vector>

#include "tests/support/HeadlessRun.h"

// The keys of one whole questionnaire as an applicant types them: every text
// answered, Enter on every number field, a mix of yes and no.
std::vector<ScriptPart> BoardScreenKeys();
std::vector<ScriptPart> MailScreenKeys();
std::vector<ScriptPart> DeclarationScreenKeys();
std::vector<ScriptPart> QuestionnaireKeys();

// Checks that ApplicationForm holds what QuestionnaireKeys() typed.
void ExpectQuestionnaireAnswers();
