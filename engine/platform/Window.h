#pragma once
// The desktop window: SDL2 with an OpenGL 3.3 core context. Mouse and touch come out as one
// pointer, so the mouse acts as a finger.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

struct WindowEvent {
    enum class Type { PointerDown, PointerMove, PointerUp, KeyDown, KeyUp, Text, Focus, Resized, Quit };
    Type type;
    Vector2 position;  // window pixels, origin at the top-left (pointer events)
    int key = 0;       // engine key code (KeyCode), 0 for keys the game has no code for
    std::string keyName;  // for Text: the typed text (UTF-8); for Focus: "gained" or "lost"
};

class Window {
public:
    struct Options {
        std::string title = "Trinket Trio";
        int width = 540;  // portrait 9:16
        int height = 960;
        bool visible = true;
        bool resizable = true;
        bool vsync = true;
        // Multisampling, dropped when the driver refuses. Off by default: the renderer smooths 3D
        // edges itself in one pass, where a software driver would shade every sample.
        int multisamples = 0;
        // Without a display, fall back to SDL's offscreen driver (tests, screenshots on a server).
        bool allowOffscreen = false;
    };

    // Null (with the reason logged) when no window or no OpenGL 3.3 context can be had.
    static std::unique_ptr<Window> Create(const Options& options);
    static std::unique_ptr<Window> Create() { return Create(Options{}); }
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Everything that happened since the last call.
    std::vector<WindowEvent> PollEvents();
    void SwapBuffers();
    // Makes this window's GL context the current one (when several windows exist).
    void MakeCurrent();
    void SetTitle(const std::string& title);

    // Window size in window pixels, and the size of what is drawn (larger on high-DPI screens).
    int Width() const { return width_; }
    int Height() const { return height_; }
    int DrawableWidth() const { return drawableWidth_; }
    int DrawableHeight() const { return drawableHeight_; }
    // Window pixels (top-left origin) to drawable pixels with the origin at the bottom-left, the
    // engine's screen convention.
    Vector2 ToScreen(Vector2 windowPixels) const;
    bool IsOffscreen() const { return offscreen_; }

    // For the renderer's function loader.
    static void* GetProcAddress(const char* name);
    // The desktop's language list comes before the environment's when the game picks a language.
    // Set once per process (Create does it too), so a game may be built on another thread while
    // the window opens.
    static void UseDesktopLocales();

private:
    Window() = default;
    void RefreshSize();
    void* window_ = nullptr;   // SDL_Window
    void* context_ = nullptr;  // SDL_GLContext
    int width_ = 0, height_ = 0, drawableWidth_ = 0, drawableHeight_ = 0;
    bool offscreen_ = false;
    bool pointerDown_ = false;
    long long fingerId_ = -1;  // the finger that drives the pointer; other fingers are ignored
};

}  // namespace engine
