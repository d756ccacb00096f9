/*
 * Declares the record of answers and its one global instance, which the report code reads
 * directly. The report picks members by pointer, in an order of its own, so moving a member here
 * does not move its line there.
 */
#pragma once

#include <array>
#include <cstdint>

#include "screen/ShortText.h"

using FreeLines = std::array<ShortText, 3>;

// Every answer of the application, in the order the questions are asked.
struct ApplicationFormRecord {
    ShortText BbsName;
    ShortText BbsPhone;
    ShortText SysopAlias;
    std::int16_t SysopAge = 0;
    ShortText RealName;
    ShortText VoicePhone;
    ShortText Location;
    ShortText ModemKind;
    std::int16_t StorageMb = 0;
    ShortText ComputerKind;
    ShortText Affiliations;
    ShortText BbsSoftware;
    std::int16_t UserCount = 0;
    std::int16_t CallsPerDay = 0;
    ShortText TimeUp;
    ShortText OtherNets;
    ShortText BbsNup;
    ShortText HoursOfOperation;
    ShortText FrontEndMailer;
    ShortText MailProcessor;
    ShortText ModemProtocols;
    // Letters are kept as character codes, 0 until set, and the report adds the byte as it is.
    std::uint8_t TicSupport = 0;
    // Each block's three lines have three matching rows in the report table.
    FreeLines JoiningReason;
    FreeLines BbsDescription;
    FreeLines Contribution;
    std::uint8_t HasExperience = 0;
    std::uint8_t HasSoftware = 0;
    std::uint8_t ReadRules = 0;
    std::uint8_t KnowsDismissal = 0;
    std::uint8_t AcceptsFinalWord = 0;
    std::uint8_t CarriesPd = 0;
    std::uint8_t CarriesGifs = 0;
    std::uint8_t CarriesWarez = 0;
    std::uint8_t CarriesVirus = 0;
    std::uint8_t CarriesHpac = 0;
    std::uint8_t CarriesAnsi = 0;
};

extern ApplicationFormRecord ApplicationForm;
