/*
 * Defines the SDL functions the window calls, each passing its arguments on to the function of the
 * same name in the SDL2 library, which is opened at run time. Callers include SDL.h and call as
 * usual, with no link to SDL2 needed. One macro list gives both the numbering and the names; Load
 * looks up every name once, Library keeps the result, and Function hands each wrapper its address.
 * LoadSdl should run before the first SDL call: it reports a failed load as an exception, where a
 * wrapper can only stop the program.
 */
#include "host/window/SdlLibrary.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace window {
namespace {

// SDL's soname for every SDL2 release since 2.0.0.
constexpr const char* kLibrary = "libSDL2-2.0.so.0";

// Every SDL function the window calls, by its name in SDL2's library.
#define SMIAPP_SDL_FUNCTIONS(X)                                                                                     \
    X(SDL_CloseAudioDevice) X(SDL_CreateRGBSurfaceWithFormat) X(SDL_CreateRGBSurfaceWithFormatFrom)                 \
    X(SDL_CreateRenderer) X(SDL_CreateTexture) X(SDL_CreateWindow) X(SDL_DestroyRenderer) X(SDL_DestroyTexture)     \
    X(SDL_DestroyWindow) X(SDL_FillRect) X(SDL_FreeSurface) X(SDL_GL_CreateContext) X(SDL_GL_GetProcAddress)        \
    X(SDL_GetCurrentAudioDriver) X(SDL_GetDisplayUsableBounds) X(SDL_GetError) X(SDL_GetHint)                       \
    X(SDL_GetRendererInfo) X(SDL_GetRendererOutputSize) X(SDL_GetWindowSize) X(SDL_GetWindowSizeInPixels)           \
    X(SDL_GetWindowSurface) X(SDL_GetWindowWMInfo) X(SDL_InitSubSystem) X(SDL_LockAudioDevice) X(SDL_MapRGB)        \
    X(SDL_OpenAudioDevice) X(SDL_PauseAudioDevice) X(SDL_PeepEvents) X(SDL_PumpEvents) X(SDL_Quit)                  \
    X(SDL_QuitSubSystem) X(SDL_RenderClear) X(SDL_RenderCopy) X(SDL_RenderPresent) X(SDL_SetHint)                   \
    X(SDL_SetRenderDrawColor) X(SDL_SetSurfaceBlendMode) X(SDL_SetTextureBlendMode) X(SDL_SetTextureScaleMode)      \
    X(SDL_SetWindowFullscreen) X(SDL_SetWindowMinimumSize) X(SDL_SetWindowSize) X(SDL_ShowCursor)                   \
    X(SDL_SoftStretchLinear) X(SDL_StartTextInput) X(SDL_UnlockAudioDevice) X(SDL_UpdateTexture)                    \
    X(SDL_UpdateWindowSurface) X(SDL_UpdateWindowSurfaceRects) X(SDL_UpperBlit) X(SDL_UpperBlitScaled)              \
    X(SDL_WaitEventTimeout)

// Each of these two macros is handed to the list as its X, which applies it to every name in turn.
#define SMIAPP_SDL_ENTRY(name) name,
// The enumerators bear the names of SDL's functions without clashing with them, as an enum class
// keeps them in its own scope. Count comes last, and so equals the number of functions.
enum class Entry { SMIAPP_SDL_FUNCTIONS(SMIAPP_SDL_ENTRY) Count };
#define SMIAPP_SDL_NAME(name) #name,
// Made from the same list as Entry, so an entry's number is also its place here:
// SDL_CloseAudioDevice is 0 in both, SDL_CreateRGBSurfaceWithFormat 1. A function added to the
// list gets its number and its name together, and the two cannot drift apart.
constexpr std::array<const char*, std::size_t(Entry::Count)> kNames{SMIAPP_SDL_FUNCTIONS(SMIAPP_SDL_NAME)};

// The outcome of one attempt to load SDL. The addresses may be used only when problem is empty:
// after a missing symbol the array is filled just up to that symbol.
struct Loaded {
    std::string problem;  // why SDL could not be loaded; empty: it was
    // Indexed by Entry, and kept as plain pointers; each wrapper casts its own back to the right
    // signature.
    std::array<void*, std::size_t(Entry::Count)> functions{};
};

// Immediate binding, as for the program itself: a missing symbol shows now.
Loaded Load() {
    Loaded loaded;
    // The handle is not closed once the library is open, so the addresses found stay good until
    // the process ends. RTLD_LOCAL keeps SDL's symbols from serving other libraries' lookups.
    void* library = ::dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        // Read at once, since a later dl call may replace or clear the message. It can be null,
        // and then the library's name stands in for the reason.
        const char* why = ::dlerror();
        loaded.problem =
            std::string("cannot load SDL2 for the window (Debian's libsdl2-2.0-0): ") + (why ? why : kLibrary);
        return loaded;
    }
    for (std::size_t i = 0; i < kNames.size(); ++i) {
        // Asking through the handle finds SDL's own function. A search of the whole program could
        // find the wrapper of the same name below, which would then call itself without end.
        loaded.functions[i] = ::dlsym(library, kNames[i]);
        if (!loaded.functions[i]) {
            // The first name missing ends the search and is the one reported, even if the program
            // would never have called that function.
            loaded.problem = std::string("the SDL2 installed (") + kLibrary + ") has no " + kNames[i] +
                             ": it is older than the one smiapp was built with";
            return loaded;
        }
    }
    return loaded;
}

const Loaded& Library() {
    // Load runs once, at the first use, and C++ makes other threads wait for it to finish. A
    // failure is kept as well: SDL is not tried again in this process.
    static const Loaded loaded = Load();
    return loaded;
}

// Loaded at the first call where LoadSdl did not come first. Where it cannot
// be, no SDL function can be called, and the program stops saying why.
void* Function(Entry entry) {
    const Loaded& loaded = Library();
    // Checked at every call, before the table is read, so that a null address is never called. The
    // wrappers have C linkage and SDL's fixed signatures, with no common way to report an error,
    // hence the abort.
    if (!loaded.problem.empty()) {
        std::fprintf(stderr, "smiapp: %s\n", loaded.problem.c_str());
        std::abort();
    }
    return loaded.functions[std::size_t(entry)];
}

}  // namespace

void LoadSdl() {
    // Calling it again costs no second load: it returns at once, or throws the same message again.
    if (const Loaded& loaded = Library(); !loaded.problem.empty()) throw std::runtime_error(loaded.problem);
}

}  // namespace window

// SDL's functions as SDL.h declares them (a signature of another type would
// not compile), each calling SDL's own.
#define SMIAPP_SDL_CALL(name, ...) \
    reinterpret_cast<decltype(&::name)>(::window::Function(::window::Entry::name))(__VA_ARGS__)

extern "C" {
// From here on the wrappers differ only in signature. Each needs its name in the list above, or
// Entry has no such enumerator and the wrapper does not compile.
void SDLCALL SDL_CloseAudioDevice(SDL_AudioDeviceID dev) {
    SMIAPP_SDL_CALL(SDL_CloseAudioDevice, dev);
}
SDL_Surface* SDLCALL SDL_CreateRGBSurfaceWithFormat(Uint32 flags, int width, int height, int depth, Uint32 format) {
    return SMIAPP_SDL_CALL(SDL_CreateRGBSurfaceWithFormat, flags, width, height, depth, format);
}
// The surface uses the caller's pixels without copying them, so they must outlive it.
SDL_Surface* SDLCALL SDL_CreateRGBSurfaceWithFormatFrom(void* pixels, int width, int height, int depth, int pitch,
    Uint32 format) {
    return SMIAPP_SDL_CALL(SDL_CreateRGBSurfaceWithFormatFrom, pixels, width, height, depth, pitch, format);
}
SDL_Renderer* SDLCALL SDL_CreateRenderer(SDL_Window* window, int index, Uint32 flags) {
    return SMIAPP_SDL_CALL(SDL_CreateRenderer, window, index, flags);
}
SDL_Texture* SDLCALL SDL_CreateTexture(SDL_Renderer* renderer, Uint32 format, int access, int w, int h) {
    return SMIAPP_SDL_CALL(SDL_CreateTexture, renderer, format, access, w, h);
}
// As an example of the path: the macro asks Function for Entry::SDL_CreateWindow, casts the
// address to the type SDL.h declares for SDL_CreateWindow, and calls it with these six arguments.
SDL_Window* SDLCALL SDL_CreateWindow(const char* title, int x, int y, int w, int h, Uint32 flags) {
    return SMIAPP_SDL_CALL(SDL_CreateWindow, title, x, y, w, h, flags);
}
void SDLCALL SDL_DestroyRenderer(SDL_Renderer* renderer) {
    SMIAPP_SDL_CALL(SDL_DestroyRenderer, renderer);
}
void SDLCALL SDL_DestroyTexture(SDL_Texture* texture) {
    SMIAPP_SDL_CALL(SDL_DestroyTexture, texture);
}
void SDLCALL SDL_DestroyWindow(SDL_Window* window) {
    SMIAPP_SDL_CALL(SDL_DestroyWindow, window);
}
int SDLCALL SDL_FillRect(SDL_Surface* dst, const SDL_Rect* rect, Uint32 color) {
    return SMIAPP_SDL_CALL(SDL_FillRect, dst, rect, color);
}
void SDLCALL SDL_FreeSurface(SDL_Surface* surface) {
    SMIAPP_SDL_CALL(SDL_FreeSurface, surface);
}
SDL_GLContext SDLCALL SDL_GL_CreateContext(SDL_Window* window) {
    return SMIAPP_SDL_CALL(SDL_GL_CreateContext, window);
}
// Addresses returned from here are called directly by whoever asked, as GlProbe.cpp does with
// glGetString; they have no entry in the table.
void* SDLCALL SDL_GL_GetProcAddress(const char* proc) {
    return SMIAPP_SDL_CALL(SDL_GL_GetProcAddress, proc);
}
const char* SDLCALL SDL_GetCurrentAudioDriver() {
    return SMIAPP_SDL_CALL(SDL_GetCurrentAudioDriver);
}
int SDLCALL SDL_GetDisplayUsableBounds(int displayIndex, SDL_Rect* rect) {
    return SMIAPP_SDL_CALL(SDL_GetDisplayUsableBounds, displayIndex, rect);
}
// Tells only of errors within SDL. Why the library itself did not load is in Loaded::problem, and
// this call would abort then like any other.
const char* SDLCALL SDL_GetError() {
    return SMIAPP_SDL_CALL(SDL_GetError);
}
const char* SDLCALL SDL_GetHint(const char* name) {
    return SMIAPP_SDL_CALL(SDL_GetHint, name);
}
int SDLCALL SDL_GetRendererInfo(SDL_Renderer* renderer, SDL_RendererInfo* info) {
    return SMIAPP_SDL_CALL(SDL_GetRendererInfo, renderer, info);
}
int SDLCALL SDL_GetRendererOutputSize(SDL_Renderer* renderer, int* w, int* h) {
    return SMIAPP_SDL_CALL(SDL_GetRendererOutputSize, renderer, w, h);
}
void SDLCALL SDL_GetWindowSize(SDL_Window* window, int* w, int* h) {
    SMIAPP_SDL_CALL(SDL_GetWindowSize, window, w, h);
}
// Younger than most of SDL2's functions, so an older library may well be turned away for the lack
// of it.
void SDLCALL SDL_GetWindowSizeInPixels(SDL_Window* window, int* w, int* h) {
    SMIAPP_SDL_CALL(SDL_GetWindowSizeInPixels, window, w, h);
}
SDL_Surface* SDLCALL SDL_GetWindowSurface(SDL_Window* window) {
    return SMIAPP_SDL_CALL(SDL_GetWindowSurface, window);
}
// The caller must have set info->version, as DrawableSize does with SDL_VERSION. That is a macro
// which fills in the numbers from the headers, so it needs no wrapper.
SDL_bool SDLCALL SDL_GetWindowWMInfo(SDL_Window* window, SDL_SysWMinfo* info) {
    return SMIAPP_SDL_CALL(SDL_GetWindowWMInfo, window, info);
}
int SDLCALL SDL_InitSubSystem(Uint32 flags) {
    return SMIAPP_SDL_CALL(SDL_InitSubSystem, flags);
}
void SDLCALL SDL_LockAudioDevice(SDL_AudioDeviceID dev) {
    SMIAPP_SDL_CALL(SDL_LockAudioDevice, dev);
}
Uint32 SDLCALL SDL_MapRGB(const SDL_PixelFormat* format, Uint8 r, Uint8 g, Uint8 b) {
    return SMIAPP_SDL_CALL(SDL_MapRGB, format, r, g, b);
}
SDL_AudioDeviceID SDLCALL SDL_OpenAudioDevice(const char* device, int iscapture, const SDL_AudioSpec* desired,
    SDL_AudioSpec* obtained, int allowed_changes) {
    return SMIAPP_SDL_CALL(SDL_OpenAudioDevice, device, iscapture, desired, obtained, allowed_changes);
}
void SDLCALL SDL_PauseAudioDevice(SDL_AudioDeviceID dev, int pause_on) {
    SMIAPP_SDL_CALL(SDL_PauseAudioDevice, dev, pause_on);
}
int SDLCALL SDL_PeepEvents(SDL_Event* events, int numevents, SDL_eventaction action, Uint32 minType, Uint32 maxType) {
    return SMIAPP_SDL_CALL(SDL_PeepEvents, events, numevents, action, minType, maxType);
}
void SDLCALL SDL_PumpEvents() {
    SMIAPP_SDL_CALL(SDL_PumpEvents);
}
// Shuts SDL down but leaves the library loaded, so the addresses in the table remain valid
// afterwards.
void SDLCALL SDL_Quit() {
    SMIAPP_SDL_CALL(SDL_Quit);
}
void SDLCALL SDL_QuitSubSystem(Uint32 flags) {
    SMIAPP_SDL_CALL(SDL_QuitSubSystem, flags);
}
int SDLCALL SDL_RenderClear(SDL_Renderer* renderer) {
    return SMIAPP_SDL_CALL(SDL_RenderClear, renderer);
}
int SDLCALL SDL_RenderCopy(SDL_Renderer* renderer, SDL_Texture* texture, const SDL_Rect* srcrect,
    const SDL_Rect* dstrect) {
    return SMIAPP_SDL_CALL(SDL_RenderCopy, renderer, texture, srcrect, dstrect);
}
void SDLCALL SDL_RenderPresent(SDL_Renderer* renderer) {
    SMIAPP_SDL_CALL(SDL_RenderPresent, renderer);
}
SDL_bool SDLCALL SDL_SetHint(const char* name, const char* value) {
    return SMIAPP_SDL_CALL(SDL_SetHint, name, value);
}
int SDLCALL SDL_SetRenderDrawColor(SDL_Renderer* renderer, Uint8 r, Uint8 g, Uint8 b, Uint8 a) {
    return SMIAPP_SDL_CALL(SDL_SetRenderDrawColor, renderer, r, g, b, a);
}
int SDLCALL SDL_SetSurfaceBlendMode(SDL_Surface* surface, SDL_BlendMode blendMode) {
    return SMIAPP_SDL_CALL(SDL_SetSurfaceBlendMode, surface, blendMode);
}
int SDLCALL SDL_SetTextureBlendMode(SDL_Texture* texture, SDL_BlendMode blendMode) {
    return SMIAPP_SDL_CALL(SDL_SetTextureBlendMode, texture, blendMode);
}
int SDLCALL SDL_SetTextureScaleMode(SDL_Texture* texture, SDL_ScaleMode scaleMode) {
    return SMIAPP_SDL_CALL(SDL_SetTextureScaleMode, texture, scaleMode);
}
int SDLCALL SDL_SetWindowFullscreen(SDL_Window* window, Uint32 flags) {
    return SMIAPP_SDL_CALL(SDL_SetWindowFullscreen, window, flags);
}
void SDLCALL SDL_SetWindowMinimumSize(SDL_Window* window, int min_w, int min_h) {
    SMIAPP_SDL_CALL(SDL_SetWindowMinimumSize, window, min_w, min_h);
}
void SDLCALL SDL_SetWindowSize(SDL_Window* window, int w, int h) {
    SMIAPP_SDL_CALL(SDL_SetWindowSize, window, w, h);
}
int SDLCALL SDL_ShowCursor(int toggle) {
    return SMIAPP_SDL_CALL(SDL_ShowCursor, toggle);
}
int SDLCALL SDL_SoftStretchLinear(SDL_Surface* src, const SDL_Rect* srcrect, SDL_Surface* dst,
    const SDL_Rect* dstrect) {
    return SMIAPP_SDL_CALL(SDL_SoftStretchLinear, src, srcrect, dst, dstrect);
}
void SDLCALL SDL_StartTextInput() {
    SMIAPP_SDL_CALL(SDL_StartTextInput);
}
void SDLCALL SDL_UnlockAudioDevice(SDL_AudioDeviceID dev) {
    SMIAPP_SDL_CALL(SDL_UnlockAudioDevice, dev);
}
int SDLCALL SDL_UpdateTexture(SDL_Texture* texture, const SDL_Rect* rect, const void* pixels, int pitch) {
    return SMIAPP_SDL_CALL(SDL_UpdateTexture, texture, rect, pixels, pitch);
}
int SDLCALL SDL_UpdateWindowSurface(SDL_Window* window) {
    return SMIAPP_SDL_CALL(SDL_UpdateWindowSurface, window);
}
int SDLCALL SDL_UpdateWindowSurfaceRects(SDL_Window* window, const SDL_Rect* rects, int numrects) {
    return SMIAPP_SDL_CALL(SDL_UpdateWindowSurfaceRects, window, rects, numrects);
}
// The function behind SDL_BlitSurface, which SDL's headers define as a macro for this name. The
// list must therefore hold SDL_UpperBlit, though Presenter.cpp writes the other.
int SDLCALL SDL_UpperBlit(SDL_Surface* src, const SDL_Rect* srcrect, SDL_Surface* dst, SDL_Rect* dstrect) {
    return SMIAPP_SDL_CALL(SDL_UpperBlit, src, srcrect, dst, dstrect);
}
// In the same way, this is what SDL_BlitScaled calls.
int SDLCALL SDL_UpperBlitScaled(SDL_Surface* src, const SDL_Rect* srcrect, SDL_Surface* dst, SDL_Rect* dstrect) {
    return SMIAPP_SDL_CALL(SDL_UpperBlitScaled, src, srcrect, dst, dstrect);
}
int SDLCALL SDL_WaitEventTimeout(SDL_Event* event, int timeout) {
    return SMIAPP_SDL_CALL(SDL_WaitEventTimeout, event, timeout);
}
}  // extern "C"
