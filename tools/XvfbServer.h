#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>

// A virtual X server of its own for a test or a benchmark that opens windows:
// Xvfb on a display number it picks itself (-displayfd), its screen memory
// kept in an XWD file that can be read at any time (-fbdir). Stopped again
// when the object goes.
class XvfbServer {
public:
    XvfbServer(const std::filesystem::path& directory, int width, int height);
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    bool Running() const { return pid_ > 0; }
    const std::string& Problem() const { return problem_; }  // why it is not running
    const std::string& Display() const { return display_; }  // ":N"
    std::filesystem::path ScreenFile() const { return directory_ / "Xvfb_screen0"; }

private:
    std::filesystem::path directory_;
    pid_t pid_ = -1;
    std::string display_;
    std::string problem_;
};

// The screen as the XWD file holds it, a pixel at a time, as 0xRRGGBB.
class XwdScreen {
public:
    // Reads the file; Valid() says whether it could.
    explicit XwdScreen(const std::filesystem::path& file);

    bool Valid() const { return width_ > 0; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    std::uint32_t At(int x, int y) const;

private:
    std::string bytes_;
    int width_ = 0, height_ = 0;
    std::size_t pixelsAt_ = 0, bytesPerLine_ = 0, bytesPerPixel_ = 0;
    bool littleEndian_ = true;
    std::uint32_t masks_[3] = {};
};
