/*
 * Checks how SDL events come out of the engine's window and how the window loop drives an engine.
 * The first two tests push made-up events onto SDL's queue, poll the window shared by the render
 * tests and compare the translated events; they poll once before pushing, so that leftovers in the
 * queue don't mix with their own. The last test opens a loop with its own window, attaches an
 * engine and runs two frames by hand. It then hands over to Run and looks for the picture on disk.
 */
#include "engine/platform/Window.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "RenderTestSupport.h"
#include "engine/core/Camera.h"
#include "engine/core/GameObject.h"
#include "engine/platform/WindowLoop.h"
#include "engine/storage/Paths.h"

using namespace engine;

namespace {
// Takes the event by value so a temporary can be passed. SDL copies it into the queue, so the
// local needs to live only for the call.
void Push(SDL_Event e) { SDL_PushEvent(&e); }

// SDL_Event is a union, so the type decides which member may be filled. Anything but motion is
// written as a left button event.
SDL_Event Mouse(Uint32 type, int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
        e.motion.x = x;
        e.motion.y = y;
        e.motion.which = which;
    } else {
        e.button.x = x;
        e.button.y = y;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.which = which;
    }
    return e;
}

// SDL gives finger positions as fractions of the window, 0 to 1, where the mouse uses pixels. The
// id tells one finger from another.
SDL_Event Finger(Uint32 type, float x, float y, SDL_FingerID id) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.x = x;
    e.tfinger.y = y;
    e.tfinger.fingerId = id;
    return e;
}
}  // namespace

// The mouse and the first finger drive one pointer; SDL's touch-made mouse copies and a second
// finger are left out.
TEST(Window, MouseAndTouchBecomeOnePointer) {
    REQUIRE_GPU();
    Window& w = *rendertest::Shared().window;
    w.PollEvents();
    Push(Mouse(SDL_MOUSEBUTTONDOWN, 10, 20));
    Push(Mouse(SDL_MOUSEMOTION, 30, 40));
    Push(Mouse(SDL_MOUSEBUTTONUP, 30, 40));
    // SDL marks mouse events it makes out of touches with this id. Letting it through would press
    // the pointer twice for one touch.
    Push(Mouse(SDL_MOUSEBUTTONDOWN, 5, 5, SDL_TOUCH_MOUSEID));
    Push(Finger(SDL_FINGERDOWN, 0.5f, 0.25f, 1));
    // Finger 1 is still down here, so finger 2's press and move must not reach the pointer.
    Push(Finger(SDL_FINGERDOWN, 0.1f, 0.1f, 2));
    Push(Finger(SDL_FINGERMOTION, 0.1f, 0.2f, 2));
    Push(Finger(SDL_FINGERUP, 0.5f, 0.5f, 1));
    std::vector<WindowEvent> pointer;
    // The filter leans on the order of the enum: the pointer types have to come first, with
    // PointerUp as the last of them.
    for (const auto& e : w.PollEvents())
        if (e.type <= WindowEvent::Type::PointerUp) pointer.push_back(e);
    // Eight events go in and five come out: down, move and up from the mouse, then down and up
    // from finger 1.
    ASSERT_EQ(pointer.size(), 5u);
    using T = WindowEvent::Type;
    EXPECT_EQ(pointer[0].type, T::PointerDown);
    EXPECT_EQ(pointer[0].position, (Vector2{10, 20}));
    EXPECT_EQ(pointer[1].type, T::PointerMove);
    EXPECT_EQ(pointer[2].type, T::PointerUp);
    EXPECT_EQ(pointer[3].type, T::PointerDown);
    EXPECT_EQ(pointer[3].position, (Vector2{0.5f * w.Width(), 0.25f * w.Height()}));
    EXPECT_EQ(pointer[4].type, T::PointerUp);
    // Window pixels from the top become screen pixels from the bottom.
    EXPECT_EQ(w.ToScreen({0, 0}), (Vector2{0, static_cast<float>(w.DrawableHeight())}));
}

// One event is changed and pushed three times. That works because SDL_PushEvent copies it, so a
// later change of key or type doesn't reach those already queued.
TEST(Window, KeysCarryTheEngineCodes) {
    REQUIRE_GPU();
    Window& w = *rendertest::Shared().window;
    w.PollEvents();
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = SDLK_ESCAPE;
    SDL_PushEvent(&e);
    e.key.keysym.sym = SDLK_LEFT;
    SDL_PushEvent(&e);
    e.type = SDL_KEYUP;
    e.key.keysym.sym = SDLK_a;
    SDL_PushEvent(&e);
    std::vector<WindowEvent> keys;
    for (const auto& ev : w.PollEvents())
        if (ev.type == WindowEvent::Type::KeyDown || ev.type == WindowEvent::Type::KeyUp) keys.push_back(ev);
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys[0].key, KeyCode::Escape);
    EXPECT_EQ(keys[1].key, KeyCode::Left);
    EXPECT_EQ(keys[2].key, KeyCode::A);
    EXPECT_EQ(keys[2].type, WindowEvent::Type::KeyUp);
}

// A short run in its own hidden window: pointer events reach the engine, and the last frame
// becomes a screenshot.
TEST(WindowLoop, RunsFramesFeedsInputAndWritesTheScreenshot) {
    REQUIRE_GPU();
    const auto path = std::filesystem::temp_directory_path() / "trinket-render-tests" / "loop.png";
    std::filesystem::create_directories(path.parent_path());
    // A picture left by an earlier run would satisfy the checks at the end without a new one being
    // written.
    std::filesystem::remove(path);
    {
        // The inner block destroys the loop before the file is checked. Declared before the
        // engine, the loop also outlives it, as locals go in reverse order.
        WindowLoop loop;
        WindowLoop::Options o;
        o.window.visible = false;
        o.window.allowOffscreen = true;
        o.window.width = 90;
        o.window.height = 160;
        o.sound = false;
        o.frames = 3;
        o.fixedStep = 1.0f / 60;
        o.screenshot = path.string();
        ASSERT_TRUE(loop.Open(o));
        // Screen::width must follow the drawable size, which can be larger than the 90 asked for
        // on a high density display.
        EXPECT_EQ(Screen::width, loop.window()->DrawableWidth());
        Engine eng;
        auto* cam = GameObject::Create("Main Camera");
        cam->tag = "MainCamera";
        cam->AddComponent<Camera>()->backgroundColor = Color{0.8f, 0.4f, 0.1f, 1};
        loop.Attach(eng);
        Push(Mouse(SDL_MOUSEBUTTONDOWN, 45, 40));
        EXPECT_TRUE(loop.Frame(1.0f / 60));
        EXPECT_TRUE(eng.input().GetMouseButton());
        // The press was at 40 of 160, counted from the top. A drawable height of 160 gives 160 -
        // 40 = 120 from the bottom, and one of 320 gives 320 - 80 = 240.
        EXPECT_NEAR(eng.input().mousePosition().y, loop.window()->DrawableHeight() - 40.0f * loop.window()->DrawableHeight() / 160, 1);

        // F12 drops the frame into the data folder.
        const auto data = path.parent_path() / "loop-data";
        // The folder is deleted and not made again here, so the code under test has to create it;
        // directory_iterator throws on a missing folder.
        std::filesystem::remove_all(data);
        Paths::SetPersistentDataPath(data.string());
        SDL_Event key{};
        key.type = SDL_KEYDOWN;
        key.key.keysym.sym = SDLK_F12;
        SDL_PushEvent(&key);
        EXPECT_TRUE(loop.Frame(1.0f / 60));
        int shots = 0;
        // rfind from position 0 matches only at the start of the name. Each match is a true that
        // adds 1 to the count.
        for (const auto& f : std::filesystem::directory_iterator(data))
            shots += f.path().filename().string().rfind("screenshot-", 0) == 0 && f.path().extension() == ".png";
        EXPECT_EQ(shots, 1);
        // The data path was set through a static call, so it would otherwise stay in force for
        // whatever runs next.
        Paths::ResetOverrides();
        EXPECT_EQ(loop.Run(), 0);
    }
    ASSERT_TRUE(std::filesystem::exists(path));
    EXPECT_GT(std::filesystem::file_size(path), 50u);
}
