#pragma once

#include <array>
#include <string_view>

// Where to send the report: nine lines, the second built around the file name.
inline constexpr std::string_view InstructionsBefore =
    "If you are interested in joining ShadeMesh, use the application generator and";

// The second line: "send " + the file name + this.
inline constexpr std::string_view InstructionsSendPrefix = "send ";
inline constexpr std::string_view InstructionsSendSuffix = " to Ochre Vex on Tarnished Hollow by either";

inline constexpr std::array<std::string_view, 7> InstructionsAfter = {
    "applying to the board and uploading it or by using the SMi Options at the",
    "matrix.  Please remember to fill out the application form entirely.  Your",
    "request will be processed, and a reply will be sent to your board within",
    "48hrs.  Please be advised that you must poll the ShaedMesh Host, or a local",
    "hub, for your feeds, and that ShadeMesh Host will in no way send feeds to you.",
    "You are responsible for making the calls.  And there is a mandatory polling of",
    "at least twice a week.",
};
