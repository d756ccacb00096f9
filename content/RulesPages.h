#pragma once

#include <array>

#include "content/Prose.h"

// The network's rules, four screens of them.
extern const std::array<ProseScreen, 4> RulesScreens;
