#pragma once

#include <string>

#include "host/pixels/Picture.h"

// Writes the picture as an 8-bit RGB PNG. Throws std::runtime_error naming
// the file on any fault.
void WritePng(const pixels::Picture& picture, const std::string& path);
