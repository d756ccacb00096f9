#pragma once

#include <string>
#include <utility>

#include "host/loop/ShownFrame.h"
#include "host/terminal/FrameRenderer.h"

// The terminal's renderer fed as the live loop feeds it: only frames that
// look different to a terminal, each with what it changes, and everything
// drawn whole again once the terminal's picture is lost.
class LoopedRenderer {
public:
    explicit LoopedRenderer(terminal::ColourDepth depth) : renderer_(depth) {}
    explicit LoopedRenderer(terminal::FrameRenderer renderer) : renderer_(std::move(renderer)) {}

    std::string Render(const pc::Frame& frame) {
        if (shown_.LookOf(frame) == loop::Look::Same) return {};
        std::string bytes = renderer_.Render(frame, shown_.ChangeTo(frame));
        shown_.Show(frame);
        return bytes;
    }
    void SetTerminalSize(int columns, int rows) {
        renderer_.SetTerminalSize(columns, rows);
        shown_.Forget();
    }
    void Invalidate() {
        renderer_.Invalidate();
        shown_.Forget();
    }
    bool TooSmall() const { return renderer_.TooSmall(); }

private:
    terminal::FrameRenderer renderer_;
    loop::ShownFrame shown_{loop::PortSight{}};
};
