#pragma once

#include <cstdint>

// The opening logo as a crunched image (screen/Uncrunch.h), made at build time
// from the picture in content/logo.txt. Decoded from the first cell of a
// cleared screen it keeps to rows 1 to 23.
extern const std::uint8_t LogoImage[];
extern const std::uint16_t LogoImageLength;  // every byte of the image
