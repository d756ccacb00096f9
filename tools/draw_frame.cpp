// Draws a recorded frame (tools/FrameRecord.h) with the picture function
// and writes the picture's bytes, 720x400 pixels of red, green, blue, alpha.
//
//   draw_frame <frame record> <picture out>

#include <cstdio>
#include <exception>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/FrameRecord.h"
#include "host/pixels/Picture.h"

namespace {

// Binary mode keeps the record's bytes from being translated as text. An empty file yields an
// empty vector, which is left to DecodeFrame to judge.
std::vector<std::uint8_t> ReadBytes(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error(std::string("cannot read ") + path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: draw_frame <frame record> <picture out>\n");
        return 2;
    }
    try {
        pixels::Picture picture;
        // The inner handler puts the record's path before the message, which the outer one then
        // prints.
        try {
            pixels::DrawFrame(frame_record::DecodeFrame(ReadBytes(argv[1])), picture);
        } catch (const std::runtime_error& error) {
            throw std::runtime_error(std::string(argv[1]) + ": " + error.what());
        }
        // Opened only after drawing has succeeded, so a bad record does not truncate an earlier
        // picture.
        std::ofstream out(argv[2], std::ios::binary);
        // Four bytes a pixel: 720 x 400 pixels make 1,152,000 bytes, with no header.
        out.write(reinterpret_cast<const char*>(picture.Bytes()), std::streamsize(picture.pixels.size() * 4));
        if (!out.flush()) throw std::runtime_error(std::string("cannot write ") + argv[2]);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "draw_frame: %s\n", error.what());
        return 1;
    }
    return 0;
}
