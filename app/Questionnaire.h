#pragma once

#include <cstdint>

#include "screen/ShortText.h"

// Asks every question of the application on three form screens and fills
// ApplicationForm. Expects a cleared screen; leaves it cleared, cursor hidden.
void RunQuestionnaire();

// The form screens one by one, as RunQuestionnaire runs them (without the
// clearing and cursor shapes between them).
void AskBoardQuestions();
void AskMailQuestions();
void AskDeclarations();

// Writes the prompt at (column, row) and reads keys until one is Y or N, in
// either case; stores the capital in answer and writes it after the prompt.
void AskYesNo(std::uint8_t column, std::uint8_t row, const ShortText& prompt,
              std::uint8_t& answer);

// The TIC question: after every key its mark, a check mark for Y and an X for
// anything else, until the key is Y or N.
void AskTicSupport();
