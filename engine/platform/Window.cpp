/*
 * Opens an SDL window with an OpenGL 3.3 core context, on the desktop or on SDL's offscreen
 * driver, and turns SDL's events into WindowEvents. Create loads SDL, starts video while a second
 * thread may be loading the GL driver, then makes window and context; a failed step is logged and
 * gives null. PollEvents merges mouse and touch into a single pointer: pointerDown_ and fingerId_
 * record which of them holds it, and the other is ignored until it lets go. Sizes are kept both in
 * window units and in drawable pixels, and ToScreen converts between them.
 */
#include "engine/platform/Window.h"

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/platform/SdlLibrary.h"
#include "engine/services/Localization.h"

namespace engine {

namespace {
// SDL numbers keys without a character, such as the arrows, far above 127, so they need the
// switch. Letters come as lower case whatever the shift state: the A key gives 97.
int EngineKey(SDL_Keycode k) {
    switch (k) {
        case SDLK_LEFT: return KeyCode::Left;
        case SDLK_RIGHT: return KeyCode::Right;
        case SDLK_UP: return KeyCode::Up;
        case SDLK_DOWN: return KeyCode::Down;
        case SDLK_F12: return KeyCode::F12;
        case SDLK_AC_BACK: return KeyCode::Escape;  // a phone's back button
        default: break;
    }
    // Printable keys and the few controls share their ASCII codes with SDL.
    if (k >= 0 && k < 128) return static_cast<int>(k);
    // 0 stands for a key without an engine code; PollEvents still reports it, with its name.
    return 0;
}

// Loading Mesa's driver (with LLVM, tens of milliseconds of relocations) on a thread of its own
// while SDL talks to the X server; GL then finds it loaded. Only where Mesa is the one to load it:
// not with drivers from elsewhere or NVIDIA's own.
std::thread PreloadGlDriver() {
#ifdef TRINKET_MESA_DRIVER
    const char* vendor = std::getenv("__GLX_VENDOR_LIBRARY_NAME");
    // An empty thread is not joinable, which is how Create knows there is nothing to wait for.
    if (std::getenv("LIBGL_DRIVERS_PATH") || (vendor && std::string(vendor) != "mesa")) return {};
    // With an error code, exists() reports trouble as false instead of throwing.
    std::error_code ec;
    if (std::filesystem::exists("/dev/nvidiactl", ec) || !std::filesystem::exists(TRINKET_MESA_DRIVER, ec)) return {};
    // Mesa's own flags, so that its dlopen later is the same object; the handle is kept for
    // the process's life.
    return std::thread([] { ::dlopen(TRINKET_MESA_DRIVER, RTLD_NOW | RTLD_GLOBAL); });
#else
    return {};
#endif
}

// Starts video, falling back to the offscreen driver if allowed, and tells through offscreen which
// kind is running.
bool InitVideo(bool allowOffscreen, bool& offscreen) {
    offscreen = false;
    if (sdl::WasInit(SDL_INIT_VIDEO)) {
        // The driver's name can be null, and a std::string must not be built from null.
        offscreen = std::string(sdl::GetCurrentVideoDriver() ? sdl::GetCurrentVideoDriver() : "") == "offscreen";
        return true;
    }
    // No desktop at all: go straight to the offscreen driver instead of probing for one.
    const bool noDesktop = !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY");
    if (allowOffscreen && noDesktop) sdl::SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    if (sdl::InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0) {
        offscreen = std::string(sdl::GetCurrentVideoDriver() ? sdl::GetCurrentVideoDriver() : "") == "offscreen";
        return true;
    }
    // Kept before the second try, which would replace SDL's message; the log then names the
    // original cause.
    const std::string first = sdl::GetError();
    if (allowOffscreen) {
        sdl::SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        if (sdl::InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0) {
            offscreen = true;
            return true;
        }
    }
    Log::Error("[Window] no video: " + first);
    return false;
}
}  // namespace

void Window::UseDesktopLocales() {
    static std::once_flag once;
    // Registers the source once, however many windows are created. The list is read afresh
    // whenever the source is called, and is empty if SDL cannot be loaded.
    std::call_once(once, [] {
        Localization::SetPreferredLocalesSource([] {
            std::vector<std::string> languages;
            if (!sdl::Load().empty()) return languages;
            if (SDL_Locale* list = sdl::GetPreferredLocales()) {
                // The list ends at an entry with a null language. Only the language is taken, so
                // "en" with country "GB" becomes "en".
                for (const SDL_Locale* l = list; l->language; ++l) languages.push_back(l->language);
                // SDL allocated the list as one block, so SDL's own free releases it.
                sdl::free(list);
            }
            return languages;
        });
    });
}

std::unique_ptr<Window> Window::Create(const Options& options) {
    if (const std::string& why = sdl::Load(); !why.empty()) {
        Log::Error("[Window] no window: " + why);
        return nullptr;
    }
    sdl::SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");  // a mouse is not a finger: no doubled presses
    sdl::SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");  // and a finger arrives once, as a finger
    sdl::SetHint(SDL_HINT_VIDEO_HIGHDPI_DISABLED, "0");
    bool offscreen = false;
    // SDL's event start looks for the desktop's message bus (it may even try to launch one),
    // loading and unloading libraries: the driver is loaded ahead only after it, while the video
    // start talks to the X server, so neither waits on the other's hold of the loader.
    const bool events = sdl::InitSubSystem(SDL_INIT_EVENTS) == 0;
    std::thread driver = PreloadGlDriver();
    const bool video = InitVideo(options.allowOffscreen, offscreen);
    // Joined before the video result is looked at: destroying a thread that is still joinable
    // would end the program. It also means the driver's load has finished before a context is
    // made.
    if (driver.joinable()) driver.join();
    if (events) sdl::QuitSubSystem(SDL_INIT_EVENTS);  // the video subsystem holds events itself
    if (!video) return nullptr;
    UseDesktopLocales();

    // SDL reads these when it creates the window, so they have to be set before CreateWindow.
    sdl::GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    sdl::GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    sdl::GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    sdl::GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    sdl::GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    sdl::GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;
    flags |= options.visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN;
    SDL_Window* w = nullptr;
    SDL_GLContext ctx = nullptr;
    // First with multisampling, then without it if the driver will not have it.
    for (int samples : {options.multisamples, 0}) {
        // With 4 samples asked for, the tries are 4, then 0. A negative request goes straight to
        // 0.
        if (samples < 0) continue;
        sdl::GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samples > 0 ? 1 : 0);
        sdl::GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples);
        w = sdl::CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, std::max(1, options.width),
                             std::max(1, options.height), flags);
        if (!w) continue;
        ctx = sdl::GL_CreateContext(w);
        if (ctx) break;
        // The window goes too, since its pixel format was chosen with the sample count and cannot
        // be changed afterwards. The null then tells the next try, or the check after the loop,
        // that there is no window.
        sdl::DestroyWindow(w);
        w = nullptr;
    }
    if (!w) {
        Log::Error(std::string("[Window] cannot create the window with an OpenGL 3.3 core context: ") + sdl::GetError());
        return nullptr;
    }
    // The swap interval below applies to the current context, so this comes first.
    sdl::GL_MakeCurrent(w, ctx);
    // Adaptive vsync where the driver has it, plain vsync otherwise.
    if (options.vsync && sdl::GL_SetSwapInterval(-1) != 0) sdl::GL_SetSwapInterval(1);
    if (!options.vsync) sdl::GL_SetSwapInterval(0);

    std::unique_ptr<Window> win(new Window());
    // From here the Window owns both handles and its destructor frees them. RefreshSize needs
    // window_ set.
    win->window_ = w;
    win->context_ = ctx;
    win->offscreen_ = offscreen;
    win->RefreshSize();
    return win;
}

Window::~Window() {
    // Reverse order of creation: the context, its window, then the subsystems they live in.
    if (context_) sdl::GL_DeleteContext(static_cast<SDL_GLContext>(context_));
    if (window_) sdl::DestroyWindow(static_cast<SDL_Window*>(window_));
    sdl::QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

void Window::RefreshSize() {
    auto* w = static_cast<SDL_Window*>(window_);
    sdl::GetWindowSize(w, &width_, &height_);
    sdl::GL_GetDrawableSize(w, &drawableWidth_, &drawableHeight_);
    // Without a usable drawable size, one pixel per window unit is assumed.
    if (drawableWidth_ <= 0 || drawableHeight_ <= 0) {
        drawableWidth_ = width_;
        drawableHeight_ = height_;
    }
}

// Scales window units to pixels and flips y, which SDL counts from the top, to count from the
// bottom. In an 800x600 window with a 1600x1200 drawable, (100, 50) becomes (200, 1200 - 100) =
// (200, 1100). A window side of 0 gets scale 1 rather than a division by zero.
Vector2 Window::ToScreen(Vector2 p) const {
    const float sx = width_ > 0 ? static_cast<float>(drawableWidth_) / width_ : 1.0f;
    const float sy = height_ > 0 ? static_cast<float>(drawableHeight_) / height_ : 1.0f;
    return {p.x * sx, drawableHeight_ - p.y * sy};
}

// Empties SDL's queue and returns the events in order. Pointer positions are in window units with
// y down; ToScreen is not applied here.
std::vector<WindowEvent> Window::PollEvents() {
    std::vector<WindowEvent> out;
    SDL_Event e;
    auto pointer = [&](WindowEvent::Type t, float x, float y) { out.push_back({t, {x, y}, 0, {}}); };
    while (sdl::PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT: out.push_back({WindowEvent::Type::Quit, {}, 0, {}}); break;
            case SDL_WINDOWEVENT:
                // SDL can send both kinds for one resize, so callers may get two Resized events
                // with the same size. They carry window units, not pixels.
                if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED) {
                    RefreshSize();
                    out.push_back({WindowEvent::Type::Resized, {static_cast<float>(width_), static_cast<float>(height_)}, 0, {}});
                } else if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
                    // Closing the last window usually makes SDL send SDL_QUIT as well, so Quit can
                    // arrive twice.
                    out.push_back({WindowEvent::Type::Quit, {}, 0, {}});
                } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED || e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                    out.push_back({WindowEvent::Type::Focus, {}, 0, e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED ? "gained" : "lost"});
                }
                break;
            case SDL_MOUSEBUTTONDOWN:
                // Drops mouse events that SDL made up from touches, other buttons, and presses
                // while a finger holds the pointer.
                if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || fingerId_ >= 0) break;
                pointerDown_ = true;
                pointer(WindowEvent::Type::PointerDown, static_cast<float>(e.button.x), static_cast<float>(e.button.y));
                break;
            case SDL_MOUSEMOTION:
                // No button is needed, so PointerMove also arrives while the mouse merely hovers.
                if (e.motion.which == SDL_TOUCH_MOUSEID || fingerId_ >= 0) break;
                pointer(WindowEvent::Type::PointerMove, static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
                break;
            case SDL_MOUSEBUTTONUP:
                // A release counts only after a press that was reported, so PointerUp never comes
                // without its PointerDown.
                if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || !pointerDown_ || fingerId_ >= 0) break;
                pointerDown_ = false;
                pointer(WindowEvent::Type::PointerUp, static_cast<float>(e.button.x), static_cast<float>(e.button.y));
                break;
            case SDL_FINGERDOWN:
                // The first finger, or a held mouse button, keeps the pointer; further fingers are
                // ignored.
                if (fingerId_ >= 0 || pointerDown_) break;
                fingerId_ = static_cast<long long>(e.tfinger.fingerId);
                // SDL gives touches as fractions of the window: x 0.25 in a width of 800 is 200.
                pointer(WindowEvent::Type::PointerDown, e.tfinger.x * width_, e.tfinger.y * height_);
                break;
            case SDL_FINGERMOTION:
                if (static_cast<long long>(e.tfinger.fingerId) != fingerId_) break;
                pointer(WindowEvent::Type::PointerMove, e.tfinger.x * width_, e.tfinger.y * height_);
                break;
            case SDL_FINGERUP:
                if (static_cast<long long>(e.tfinger.fingerId) != fingerId_) break;
                // Frees the pointer for the next finger or mouse press.
                fingerId_ = -1;
                pointer(WindowEvent::Type::PointerUp, e.tfinger.x * width_, e.tfinger.y * height_);
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                // A held key repeats its key-down; only the first is passed on.
                if (e.key.repeat) break;
                out.push_back({e.type == SDL_KEYDOWN ? WindowEvent::Type::KeyDown : WindowEvent::Type::KeyUp, {},
                               EngineKey(e.key.keysym.sym), sdl::GetKeyName(e.key.keysym.sym)});
                break;
            // Typed text in UTF-8, after keyboard layout and input method, which key codes do not
            // reflect.
            case SDL_TEXTINPUT: out.push_back({WindowEvent::Type::Text, {}, 0, e.text.text}); break;
            default: break;
        }
    }
    return out;
}

void Window::MakeCurrent() { sdl::GL_MakeCurrent(static_cast<SDL_Window*>(window_), static_cast<SDL_GLContext>(context_)); }

// With vsync on, this may wait for the display and so set the pace of the frames.
void Window::SwapBuffers() { sdl::GL_SwapWindow(static_cast<SDL_Window*>(window_)); }

void Window::SetTitle(const std::string& title) { sdl::SetWindowTitle(static_cast<SDL_Window*>(window_), title.c_str()); }

// A non-null result does not prove that the driver supports the function; the context's version or
// extensions tell that.
void* Window::GetProcAddress(const char* name) { return sdl::GL_GetProcAddress(name); }

}  // namespace engine
