#include <gtest/gtest.h>

#include "host/terminal/Locale.h"
#include "tests/support/CaseTable.h"

TEST(Locale, Utf8AsTheEnvironmentNamesIt) {
    const struct {
        const char* lcAll;
        const char* lcCtype;
        const char* lang;
        bool utf8;
    } cases[] = {
        {nullptr, nullptr, "en_US.UTF-8", true},
        {nullptr, nullptr, "C.UTF-8", true},
        {nullptr, nullptr, "de_DE.utf8", true},
        {nullptr, nullptr, "sr_RS.UTF-8@latin", true},
        {nullptr, nullptr, "de_DE.ISO-8859-15@euro", false},
        {nullptr, nullptr, "en_US", false},  // the name's own code set: Latin-1 for this one
        {nullptr, nullptr, "C", false},
        {nullptr, nullptr, "POSIX", false},
        {nullptr, nullptr, nullptr, false},  // the C locale
        {nullptr, nullptr, "", false},
        {"C", nullptr, "en_US.UTF-8", false},  // LC_ALL over everything
        {nullptr, "en_GB.ISO-8859-1", "en_GB.UTF-8", false},  // LC_CTYPE over LANG
        {nullptr, "en_GB.UTF-8", "C", true},
        {"", "", "en_GB.UTF-8", true},  // empty is not set
        {nullptr, "UTF-8", nullptr, true},  // macOS's, which ssh passes on
        {nullptr, nullptr, "en_US@UTF-8", false},  // a modifier is no code set
    };
    ForEachCase(cases, [](const auto& c) {
        EXPECT_EQ(terminal::LocaleIsUtf8(c.lcAll, c.lcCtype, c.lang), c.utf8)
            << (c.lcAll ? c.lcAll : "-") << " " << (c.lcCtype ? c.lcCtype : "-") << " " << (c.lang ? c.lang : "-");
    });
}

// For a terminal that cannot be asked: only a locale that names a code set
// says anything of it.
TEST(Locale, WhatItSaysOfTheTerminalsCharacters) {
    using terminal::LocaleCharset;
    const struct {
        const char* lcAll;
        const char* lcCtype;
        const char* lang;
        LocaleCharset says;
    } cases[] = {
        {nullptr, nullptr, "en_US.UTF-8", LocaleCharset::Utf8},
        {nullptr, nullptr, "de_DE.ISO-8859-15@euro", LocaleCharset::Other},
        {nullptr, nullptr, "en_US", LocaleCharset::Other},
        {nullptr, "ru_RU.KOI8-R", "C.UTF-8", LocaleCharset::Other},
        {nullptr, nullptr, nullptr, LocaleCharset::Unsaid},
        {"", "", "", LocaleCharset::Unsaid},
        {nullptr, nullptr, "C", LocaleCharset::Unsaid},
        {"POSIX", nullptr, "en_US.UTF-8", LocaleCharset::Unsaid},
    };
    ForEachCase(cases, [](const auto& c) {
        EXPECT_EQ(terminal::LocaleCharsetOf(c.lcAll, c.lcCtype, c.lang), c.says);
    });
}
