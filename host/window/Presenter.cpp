#include "host/window/Presenter.h"

#include <stdexcept>
#include <string>
#include <string_view>

#include "host/window/DrawableSize.h"
#include "host/window/Letterbox.h"

namespace window {

namespace {

constexpr int kPictureWidth = pixels::Picture::kWidth;
constexpr int kPictureHeight = pixels::Picture::kHeight;

// `end` is one past the last line: {10, 14} gives a rectangle at y 10, 4 high.
SDL_Rect LinesOf(pixels::LineSpan span) { return {0, span.first, kPictureWidth, span.end - span.first}; }

// The picture's pixels as an SDL surface, copied from as they are.
struct PictureSurface {
    // The surface borrows the picture's memory, so it must not outlive the picture. SDL takes a
    // non-const pointer, but the surface serves only as the source of blits.
    explicit PictureSurface(const pixels::Picture& picture)
        : surface(SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(picture.Bytes()), kPictureWidth,
                                                     kPictureHeight, 32, pixels::Picture::kPitch,
                                                     SDL_PIXELFORMAT_RGBA32)) {
        // SDL blends surfaces that have alpha by default; without blending the pixels are copied
        // whatever their alpha holds.
        if (surface) SDL_SetSurfaceBlendMode(surface, SDL_BLENDMODE_NONE);
    }
    ~PictureSurface() { SDL_FreeSurface(surface); }
    PictureSurface(const PictureSurface&) = delete;
    PictureSurface& operator=(const PictureSurface&) = delete;

    SDL_Surface* surface;
};

class WindowSurfacePresenter final : public Presenter {
public:
    explicit WindowSurfacePresenter(SDL_Window* window) : window_(window) {}
    ~WindowSurfacePresenter() override { SDL_FreeSurface(converted_); }
    WindowSurfacePresenter(const WindowSurfacePresenter&) = delete;
    WindowSurfacePresenter& operator=(const WindowSurfacePresenter&) = delete;

    void ShowLines(const pixels::Picture& picture, const std::vector<pixels::LineSpan>& lines) override {
        SDL_Surface* surface = SDL_GetWindowSurface(window_);
        if (!surface) return;
        const Rect at = layout_;
        // A new surface holds nothing yet; a shrunk picture is smoothed over all its lines.
        if (surface != shown_ || surface->w != shownWidth_ || surface->h != shownHeight_ || at.width < kPictureWidth) {
            ShowAll(picture);
            return;
        }
        const int scale = at.width / kPictureWidth;
        std::vector<SDL_Rect> changed;
        const PictureSurface source(picture);
        for (const pixels::LineSpan& span : lines) {
            const SDL_Rect to{at.x, at.y + span.first * scale, at.width, (span.end - span.first) * scale};
            Copy(source.surface, LinesOf(span), surface, to, scale);
            changed.push_back(to);
        }
        SDL_UpdateWindowSurfaceRects(window_, changed.data(), int(changed.size()));
    }

    void ShowAll(const pixels::Picture& picture) override {
        SDL_Surface* surface = SDL_GetWindowSurface(window_);
        if (!surface) return;
        shown_ = surface;
        shownWidth_ = surface->w;
        shownHeight_ = surface->h;
        SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
        // Laid out for the part of the surface the window really shows, from its top left.
        const Size part = ShownPart({surface->w, surface->h}, DrawableSize(window_));
        layout_ = PictureRect(part.width, part.height);
        const Rect at = layout_;
        const SDL_Rect to{at.x, at.y, at.width, at.height};
        const PictureSurface source(picture);
        const SDL_Rect all = LinesOf({0, kPictureHeight});
        if (at.width < kPictureWidth) {
            // Smoothed, as a whole-number scale cannot be.
            if (Converted(surface)) {
                SDL_Rect from = all;
                SDL_BlitSurface(source.surface, &from, converted_, &from);
                if (SDL_SoftStretchLinear(converted_, &from, surface, const_cast<SDL_Rect*>(&to)) != 0)
                    SDL_BlitScaled(converted_, &from, surface, const_cast<SDL_Rect*>(&to));
            }
        } else {
            Copy(source.surface, all, surface, to, at.width / kPictureWidth);
        }
        SDL_UpdateWindowSurface(window_);
    }

private:
    // Lines of the picture to where they show, scaled by a whole number:
    // converted to the window's pixels and scaled in two steps, as SDL scales
    // only between surfaces of one format.
    void Copy(SDL_Surface* source, SDL_Rect from, SDL_Surface* surface, SDL_Rect to, int scale) {
        // A plain blit converts the format by itself, so at this scale the intermediate surface is
        // not needed.
        if (scale == 1) {
            SDL_BlitSurface(source, &from, surface, &to);
            return;
        }
        if (!Converted(surface)) return;
        // SDL writes the clipped rectangle back into the destination argument, so a copy is passed
        // and `from` stays good for the second step. Lines keep their own position in the
        // intermediate surface.
        SDL_Rect same = from;
        SDL_BlitSurface(source, &from, converted_, &same);
        SDL_BlitScaled(converted_, &from, surface, &to);
    }

    // A picture-sized surface in the window's format.
    bool Converted(const SDL_Surface* surface) {
        // The surface is reused between calls and rebuilt only when the window's format changes.
        // If it cannot be made, the caller draws nothing and the next call tries again.
        if (converted_ && converted_->format->format != surface->format->format) {
            SDL_FreeSurface(converted_);
            converted_ = nullptr;
        }
        if (!converted_) {
            converted_ = SDL_CreateRGBSurfaceWithFormat(0, kPictureWidth, kPictureHeight,
                                                        surface->format->BitsPerPixel, surface->format->format);
            if (converted_) SDL_SetSurfaceBlendMode(converted_, SDL_BLENDMODE_NONE);
        }
        return converted_ != nullptr;
    }

    SDL_Window* window_;
    SDL_Surface* converted_ = nullptr;
    const SDL_Surface* shown_ = nullptr;  // the surface last shown whole
    int shownWidth_ = 0, shownHeight_ = 0;
    Rect layout_;  // where the picture went when it was last shown whole
};

class SdlRendererPresenter final : public Presenter {
public:
    explicit SdlRendererPresenter(SDL_Window* window) : window_(window) {
        // Synced to the display where it can be.
        renderer_ = SDL_CreateRenderer(window, -1, SDL_RENDERER_PRESENTVSYNC);
        if (!renderer_) renderer_ = SDL_CreateRenderer(window, -1, 0);
        if (!renderer_) throw std::runtime_error(std::string("cannot draw in a window: ") + SDL_GetError());
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING, kPictureWidth,
                                     kPictureHeight);
        if (!texture_) {
            SDL_DestroyRenderer(renderer_);
            throw std::runtime_error(std::string("cannot draw in a window: ") + SDL_GetError());
        }
        SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_NONE);
        SDL_RendererInfo info{};
        const std::string_view name = SDL_GetRendererInfo(renderer_, &info) == 0 && info.name ? info.name : "";
        fromTheBottom_ = name.starts_with("opengl");
    }
    ~SdlRendererPresenter() override {
        SDL_DestroyTexture(texture_);
        SDL_DestroyRenderer(renderer_);
    }
    SdlRendererPresenter(const SdlRendererPresenter&) = delete;
    SdlRendererPresenter& operator=(const SdlRendererPresenter&) = delete;

    void ShowLines(const pixels::Picture& picture, const std::vector<pixels::LineSpan>& lines) override {
        for (const pixels::LineSpan& span : lines) {
            const SDL_Rect rect = LinesOf(span);
            // SDL reads from the rectangle's top left corner, so the pointer skips the rows above
            // it: `first` times the pitch.
            SDL_UpdateTexture(texture_, &rect, picture.Bytes() + std::size_t(span.first) * pixels::Picture::kPitch,
                              pixels::Picture::kPitch);
        }
        Present();
    }

    void ShowAll(const pixels::Picture& picture) override {
        drawable_ = DrawableSize(window_);
        SDL_UpdateTexture(texture_, nullptr, picture.Bytes(), pixels::Picture::kPitch);
        Present();
    }

private:
    // A renderer's window is drawn whole for every present, the picture laid
    // out for the part of the output the window really shows: GL's output
    // stands on the window's bottom left, the others' on its top left.
    void Present() {
        int width = 0, height = 0;
        SDL_GetRendererOutputSize(renderer_, &width, &height);
        const Size part = ShownPart({width, height}, drawable_);
        Rect at = PictureRect(part.width, part.height);
        if (fromTheBottom_) at.y += height - part.height;
        const SDL_Rect target{at.x, at.y, at.width, at.height};
        // Whole-number scales keep every pixel square; only a shrunk picture is smoothed.
        SDL_SetTextureScaleMode(texture_, at.width < kPictureWidth ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        SDL_RenderCopy(renderer_, texture_, nullptr, &target);
        SDL_RenderPresent(renderer_);
    }

    SDL_Window* window_;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    bool fromTheBottom_ = false;
    Size drawable_;  // as it was when the picture was last shown whole
};

}  // namespace

std::unique_ptr<Presenter> SurfacePresenter(SDL_Window* window) {
    // Tried before the presenter is built, so that the caller learns of a failure from the null
    // result.
    if (!SDL_GetWindowSurface(window)) return nullptr;
    return std::make_unique<WindowSurfacePresenter>(window);
}

std::unique_ptr<Presenter> RendererPresenter(SDL_Window* window) {
    return std::make_unique<SdlRendererPresenter>(window);
}

}  // namespace window
