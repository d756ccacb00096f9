#pragma once

// The screens between the logo and the questionnaire. Each is written while
// the palette is black, faded in and held by the pause prompt until a key,
// which is taken. Both start on a cleared screen with the palette black and
// return with their last screen shown at the saved palette.

// One screen: what SMi is.
void ShowAboutPage();

// The rules, four screens; between two, a fade to black and a clear.
void ShowRulesPages();
