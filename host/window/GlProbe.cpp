#include "host/window/GlProbe.h"

#include <SDL.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

namespace window {

namespace {

enum ProbeStatus : int { kOnTheGpu = 0, kOnTheCpu = 1, kNoAnswer = 2 };

// In the child: a context in a hidden window, and its renderer's name.
int AskGl() {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return kNoAnswer;
    SDL_Window* probe = SDL_CreateWindow("smiapp", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!probe) return kNoAnswer;
    SDL_GLContext context = SDL_GL_CreateContext(probe);
    if (!context) return kNoAnswer;
    using GetString = const unsigned char* (*)(unsigned int);
    constexpr unsigned int kGlRenderer = 0x1F01;
    const auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* name = getString ? getString(kGlRenderer) : nullptr;
    if (!name) return kNoAnswer;
    const std::string_view renderer = reinterpret_cast<const char*>(name);
    for (std::string_view software : {"llvmpipe", "softpipe", "Software Rasterizer", "swrast"})
        if (renderer.find(software) != std::string_view::npos) return kOnTheCpu;
    return kOnTheGpu;
}

}  // namespace

bool GlDrawsOnTheCpu() {
    const pid_t child = ::fork();
    if (child < 0) return false;
    if (child == 0) {
        // Nothing of the parent's is to run here: no exit handlers, no
        // flushing of its buffers. The display's connection dies with it.
        ::_exit(AskGl());
    }
    int status = 0;
    pid_t waited;
    do {
        waited = ::waitpid(child, &status, 0);
    } while (waited < 0 && errno == EINTR);
    return waited == child && WIFEXITED(status) && WEXITSTATUS(status) == kOnTheCpu;
}

}  // namespace window
