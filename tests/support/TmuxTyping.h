#pragma once

// A key script typed into a tmux pane as a user types it: the characters as
// text, each Enter as the key.
#include <string>
#include <vector>

#include "pc/BiosKeys.h"
#include "tests/app/QuestionnaireKeys.h"
#include "tests/support/TmuxPane.h"

inline void TypeScript(const TmuxPane& pane, const std::vector<ScriptPart>& parts) {
    std::string text;
    for (const ScriptPart& part : parts)
        for (const headless::ScriptEvent& event : part.events) {
            if (event.event.key == pc::key::Enter) {
                pane.Type(text);
                text.clear();
                pane.Press("Enter");
            } else {
                text += char(pc::CharacterOf(event.event.key));
            }
        }
    pane.Type(text);
}
