/*
 * Runs Xvfb as a child process and reads pixels out of the screen file it keeps. The constructor
 * returns only when the server has named its display or has failed; after a failure to get a pipe,
 * a process or a display, pid_ stays -1 and problem_ holds the reason. XwdScreen loads the whole
 * file once, so it is a snapshot: to see later drawing, construct another.
 */
#include "tools/XvfbServer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>

namespace {

constexpr int kStartPatienceMs = 20'000;

}  // namespace

XvfbServer::XvfbServer(const std::filesystem::path& directory, int width, int height) : directory_(directory) {
    std::filesystem::create_directories(directory_);
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) {
        problem_ = "no pipe for Xvfb to name its display on";
        return;
    }
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    const std::string log = (directory_ / "Xvfb.log").string();
    const std::string fbdir = directory_.string();
    // Xvfb inherits the pipe's write end across exec under the same number, which it is given as
    // text.
    const std::string fd = std::to_string(pipeEnds[1]);
    std::fflush(nullptr);  // nothing buffered is written twice
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipeEnds[0]);
        // The server's output goes to the log so that it can be quoted in problem_ if the start
        // fails.
        const int logFd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (logFd >= 0) {
            ::dup2(logFd, 1);
            ::dup2(logFd, 2);
        }
        ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-fbdir",
                 fbdir.c_str(), "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(pipeEnds[1]);
    if (pid < 0) {
        ::close(pipeEnds[0]);
        problem_ = "cannot start a process for Xvfb";
        return;
    }
    // Xvfb writes its display number to the pipe once it takes connections.
    std::string number;
    pollfd wait{pipeEnds[0], POLLIN, 0};
    // The parent has closed its own write end, so a child that dies causes an end of file here
    // instead of a wait for the full time. The patience starts again with each byte. The bytes
    // "9", "9" and a newline make the display ":99".
    while (::poll(&wait, 1, kStartPatienceMs) > 0) {
        char c = 0;
        if (::read(pipeEnds[0], &c, 1) != 1 || c == '\n') break;
        number += c;
    }
    ::close(pipeEnds[0]);
    // No digit came, either because the time ran out or because the child ended. Signalling a
    // child that has already exited leaves its status as it was, so the 127 from a failed exec is
    // still seen below.
    if (number.empty()) {
        ::kill(pid, SIGTERM);
        int status = 0;
        ::waitpid(pid, &status, 0);
        std::ifstream in(log);
        std::string said((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        problem_ = WIFEXITED(status) && WEXITSTATUS(status) == 127 ? "Xvfb is not installed"
                                                                    : "Xvfb did not start: " + said;
        return;
    }
    // Set only once the display is known, so Running() implies a usable Display(), and the
    // destructor never signals a child that was already waited for.
    pid_ = pid;
    display_ = ":" + number;
}

// Waits for the server to end, so no zombie process is left behind.
XvfbServer::~XvfbServer() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
}

namespace {

// The caller makes sure that four bytes follow. The cast to unsigned keeps a byte of 80h or more
// from being sign-extended over the others.
std::uint32_t BigEndian32(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// The fields of an XWD file's header that say where the pixels are and how
// they are laid out, in the header's order (all 32-bit, most significant byte first).
enum XwdField {
    kHeaderSize = 0, kWidth = 4, kHeight = 5, kByteOrder = 7, kBitsPerPixel = 11, kBytesPerLine = 12,
    kRedMask = 14, kGreenMask = 15, kBlueMask = 16, kColours = 19,
};
constexpr std::size_t kColourEntryBytes = 12;

// The position of the mask's lowest set bit: 8 for 0xFF00. An empty mask gives 0 instead of
// looping for ever.
int Shift(std::uint32_t mask) {
    int shift = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

}  // namespace

XwdScreen::XwdScreen(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    bytes_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // The last field used, number 19, occupies bytes 76 to 79, so this length covers all of them.
    if (bytes_.size() < 100) return;
    auto field = [&](XwdField which) { return BigEndian32(bytes_, std::size_t(which) * 4); };
    const std::size_t bitsPerPixel = field(kBitsPerPixel);
    if (bitsPerPixel != 32 && bitsPerPixel != 24) return;
    bytesPerPixel_ = bitsPerPixel / 8;
    bytesPerLine_ = field(kBytesPerLine);
    littleEndian_ = field(kByteOrder) == 0;
    masks_[0] = field(kRedMask);
    masks_[1] = field(kGreenMask);
    masks_[2] = field(kBlueMask);
    // The colour map lies between the header and the pixels: a header of 160 bytes with 256
    // colours puts the first pixel at byte 3232.
    pixelsAt_ = field(kHeaderSize) + field(kColours) * kColourEntryBytes;
    const int width = int(field(kWidth)), height = int(field(kHeight));
    if (pixelsAt_ + bytesPerLine_ * std::size_t(height) > bytes_.size()) return;
    // The size is stored last, so each early return above leaves Valid() false.
    width_ = width;
    height_ = height;
}

// Needs a valid screen and a position inside it; neither is checked. With the low byte first, the
// bytes 33 22 11 00 make the pixel 0x00112233, from which a red mask of 0xFF0000 takes 0x11.
std::uint32_t XwdScreen::At(int x, int y) const {
    const std::size_t at = pixelsAt_ + std::size_t(y) * bytesPerLine_ + std::size_t(x) * bytesPerPixel_;
    std::uint32_t pixel = 0;
    for (std::size_t i = 0; i < bytesPerPixel_; ++i) {
        const auto byte = static_cast<unsigned char>(bytes_[at + i]);
        pixel = littleEndian_ ? pixel | std::uint32_t(byte) << (8 * i) : pixel << 8 | byte;
    }
    std::uint32_t rgb = 0;
    for (std::uint32_t mask : masks_) rgb = rgb << 8 | ((pixel & mask) >> Shift(mask) & 0xFF);
    return rgb;
}
