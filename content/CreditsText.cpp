#include "content/CreditsText.h"

// Written in inverted capitals, as the scene wrote them; \x9C, the pound sign
// of code page 437, stands in for an L in some of the names.
const std::array<ShortText, kCreditsRows> CreditsText = {
    "",
    "aN NKC pRODUCTION iN '95:",
    "Brought to you by the Nightfall Kilobyte Crew in '95",
    "",
    "sPECIAL tHANX tO:",
    "  mARTA vE\x9C\x9CING, oSKAR bRANDT",
    "",
    "gREETS gO oUT tO:",
    "  qUIRKSMITH, \x9COOPHOLE, mOTHWING, tIN dRUMMER, aND zEROFOX",
    "",
    "SMi aPP '95 cODED bY tOBIAS kEE\x9C [NKC]",
};
