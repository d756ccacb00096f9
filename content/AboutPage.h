#pragma once

#include <string_view>

#include "content/Prose.h"

// What SMi is: the one screen shown after the logo.
inline constexpr std::string_view AboutTitle = "What is SMi?";

// Below the title and one empty row.
extern const ProseScreen AboutParagraphs;
