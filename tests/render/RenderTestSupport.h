#pragma once
// A hidden window with a renderer for the drawing tests, or a reason to skip them.
#include <gtest/gtest.h>

#include <memory>

#include "engine/platform/Window.h"
#include "engine/render/Renderer.h"

namespace rendertest {

struct Gpu {
    std::unique_ptr<engine::Window> window;
    std::unique_ptr<engine::Renderer> renderer;
};

// One window for the whole program: SDL wants its video on one thread, opened once. It stays
// open until the process ends, so the GL driver is still loaded when leak checks run.
inline Gpu& Shared() {
    static Gpu* gpu = [] {
        auto* g = new Gpu;
        engine::Window::Options o;
        o.visible = false;
        o.vsync = false;
        o.allowOffscreen = true;
        o.width = 270;
        o.height = 480;
        g->window = engine::Window::Create(o);
        if (g->window) g->renderer = engine::Renderer::Create(&engine::Window::GetProcAddress);
        return g;
    }();
    return *gpu;
}

// No display skips; a display whose renderer will not start (a shader that does not compile) fails.
#define REQUIRE_GPU()                                                                                       \
    if (!rendertest::Shared().window)                                                                       \
        GTEST_SKIP() << "no OpenGL 3.3 display (run under Xvfb: Xvfb :99 & DISPLAY=:99, or install Mesa EGL)"; \
    ASSERT_TRUE(rendertest::Shared().renderer) << "the renderer did not start; see the log above";          \
    rendertest::Shared().window->MakeCurrent();                                                             \
    engine::Renderer& gpu = *rendertest::Shared().renderer; \
    (void)gpu

// Pixels differing from a colour by more than `tolerance` in any channel.
inline int CountUnlike(const engine::ImageData& img, const uint8_t rgba[4], int tolerance = 8) {
    int n = 0;
    for (size_t i = 0; i + 3 < img.rgba.size(); i += 4)
        for (int c = 0; c < 4; ++c)
            if (std::abs(int(img.rgba[i + c]) - int(rgba[c])) > tolerance) {
                ++n;
                break;
            }
    return n;
}

}  // namespace rendertest
