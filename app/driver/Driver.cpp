/*
 * Turns JSON commands into actions on a running game and answers each with a JSON object. A text
 * line goes through HandleLine to Handle, which picks a handler by the "cmd" field; callers with
 * parsed JSON, such as the bot, go to Handle directly. The input handlers queue pointer, key or
 * text events and then step the game, because the events take effect in the input phase of a
 * frame. State steps nothing and gathers the snapshot from the probes. Commands that succeed go to
 * the recorder with the frame they were given at, and once Finish has run Handle refuses further
 * commands.
 */
#include "app/driver/Driver.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "app/driver/ButtonFinder.h"
#include "app/driver/CloudProbe.h"
#include "app/driver/FieldFinder.h"
#include "app/driver/GameProbe.h"
#include "app/driver/SessionRecorder.h"
#include "engine/core/Camera.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/storage/JsonText.h"
#include "engine/storage/Prefs.h"
#include "engine/ui/InputField.h"
#include "engine/ui/UI.h"
#include "game/ui/SoundManager.h"

namespace app {

using engine::GameObject;
using engine::Vector2;
using Json = Driver::Json;

namespace {

// Log lines kept between two snapshots; a session that never asks must not grow without end.
constexpr size_t MAX_LOG_LINES = 10000;

Json Ok() { return Json{{"ok", true}}; }
// The "ok" flag is more than a courtesy to the client: Handle reads it to decide whether a command
// is recorded, and the bot to decide whether a tap or press counted.
Json Fail(const std::string& why) { return Json{{"ok", false}, {"error", why}}; }

// A command field of a given kind, or an error text.
struct Field {
    // Points into the command that was checked, so it must not outlive that command; null means
    // the check failed and `error` says why.
    const Json* value = nullptr;
    std::string error;
};
// Checks the JSON type strictly: 5 passes as "integer" and as "number", 5.0 only as "number".
// Ranges are left to the handlers.
Field Need(const Json& c, const char* name, const char* kind) {
    auto it = c.find(name);
    if (it == c.end()) return {nullptr, std::string("\"") + name + "\" is missing"};
    const std::string k = kind;
    bool good = (k == "integer" && it->is_number_integer()) || (k == "number" && it->is_number()) ||
                (k == "text" && it->is_string());
    if (!good) return {nullptr, std::string("\"") + name + "\" must be " + (k == "integer" ? "a whole number" : k == "number" ? "a number" : "a text")};
    // JSON built in code can hold NaN, which passes the type check and then every range test,
    // since both `NaN < 0` and `NaN > max` are false. It has to be stopped here.
    if (it->is_number_float() && !std::isfinite(it->get<double>()))
        return {nullptr, std::string("\"") + name + "\" must be a finite number"};
    return {&*it, {}};
}

// Stands in for a raycaster for one frame; recognised by its type so that one installed by the
// game meanwhile (a scene load) is left in place.
struct RaycastOverride {
    engine::Ref<GameObject> target;
    // An empty target reports that nothing is hit, which is how TapItem takes the UI out of the
    // way. The point is ignored, so the target is hit wherever the finger is.
    GameObject* operator()(Vector2) const { return target ? target.raw() : nullptr; }
};

// Objects on a canvas use the centre of their rectangle, others their position seen by the main
// camera. With neither, the default point is returned; TapItem and Press still reach their target
// then, because their raycast override does not look at the point.
Vector2 ScreenPointOf(GameObject* go) {
    if (auto* rt = go->GetComponent<engine::RectTransform>()) {
        if (auto* canvas = rt->canvas()) return canvas->CanvasToScreen(rt->WorldRect().center());
    }
    if (auto* cam = engine::Camera::main()) {
        engine::Vector3 s = cam->WorldToScreenPoint(go->transform()->position());
        return {s.x, s.y};
    }
    return {};
}

}  // namespace

Driver::Driver(Game& game) : game_(game) {
    logToken_ = engine::Log::AddListener([this](engine::LogLevel level, const std::string& message) {
        // Drops the oldest 1000 lines in one go: at 10000 lines the log shrinks to 9000, and the
        // new line makes 9001. Trimming therefore happens once per thousand lines and not on each
        // one.
        if (log_.size() >= MAX_LOG_LINES) log_.erase(log_.begin(), log_.begin() + long(MAX_LOG_LINES / 10));
        log_.push_back(std::string("[") + engine::Log::LevelName(level) + "] " + message);
    });
}

// The listener captured `this`, so a message logged after the driver is gone would write into a
// dead object if it stayed registered.
Driver::~Driver() { engine::Log::RemoveListener(logToken_); }

void Driver::Finish() {
    if (finished_) return;
    // Set before the shutdown starts, so a second call, even one made while the engine is shutting
    // down, does nothing.
    finished_ = true;
    game_.engine().Shutdown();
}

void Driver::Step(int frames) {
    // Goes through Game::StepFrame rather than the engine's own Step, so a game paced to the wall
    // clock stays paced under every command.
    for (int i = 0; i < frames; ++i) game_.StepFrame();
}

std::string Driver::HandleLine(const std::string& line) {
    Json answer;
    Json command = engine::ReadJsonText<Json>(line).value;
    // One answer per line, a blank one too: a client counting answers stays in step.
    if (line.find_first_not_of(" \t\r") == std::string::npos) answer = Fail("an empty line is not a command");
    else if (command.is_discarded()) answer = Fail("not a JSON line: " + line.substr(0, 200));
    else answer = Handle(command);
    // Indent -1 keeps the answer on one line. The `replace` handler matters because dump throws on
    // broken UTF-8 by default, and the echo of a bad line, cut at 200 bytes, can end in the middle
    // of a character.
    return answer.dump(-1, ' ', false, Json::error_handler_t::replace);
}

Json Driver::Handle(const Json& c) {
    if (!c.is_object()) return Fail("a command is a JSON object like {\"cmd\":\"state\"}");
    auto cmdIt = c.find("cmd");
    if (cmdIt == c.end() || !cmdIt->is_string()) return Fail("\"cmd\" is missing or not a text");
    if (finished_) return Fail("the session has ended");
    const std::string cmd = cmdIt->get<std::string>();
    // Taken before the handler runs, since most handlers step frames; the recording needs the
    // frame the command was given at, not the one it ended on.
    const int64_t frameBefore = engine::Time::frameCount;

    Json answer;
    try {
        if (cmd == "frames") answer = Frames(c);
        else if (cmd == "wait") answer = Wait(c);
        else if (cmd == "tap") answer = Tap(c);
        else if (cmd == "press") answer = Press(c);
        else if (cmd == "drag") answer = Drag(c);
        else if (cmd == "type") answer = Type(c);
        else if (cmd == "load") answer = Load(c);
        else if (cmd == "clock") answer = Clock(c);
        else if (cmd == "state") return State();
        else if (cmd == "quit") {
            // This branch and "state" return directly, so neither reaches the recorder below.
            Finish();
            quit_ = true;
            return Ok();
        } else {
            return Fail("unknown command \"" + cmd + "\" (frames, wait, tap, drag, press, type, load, clock, state, quit)");
        }
    } catch (const std::exception& e) {
        // A throwing handler costs only its own command: the session goes on and the command is
        // not recorded, but frames it had already stepped stay played.
        answer = Fail(std::string("the command failed: ") + e.what());
    }
    // A password typed in is never written into a recording.
    const bool secret = cmd == "type" && answer.value("password", false);
    if (recorder_ && answer.value("ok", false) && !secret) recorder_->Add(frameBefore, c);
    return answer;
}

Json Driver::Frames(const Json& c) {
    Field n = Need(c, "n", "integer");
    if (!n.value) return Fail(n.error);
    int64_t frames = n.value->get<int64_t>();
    // Zero is allowed and answers with the current frame and time without stepping.
    if (frames < 0 || frames > MAX_FRAMES) return Fail("\"n\" must be from 0 to " + std::to_string(MAX_FRAMES));
    for (int64_t i = 0; i < frames; ++i) game_.StepFrame();
    Json a = Ok();
    a["frame"] = engine::Time::frameCount;
    a["time"] = engine::Time::time;
    return a;
}

Json Driver::Wait(const Json& c) {
    Field s = Need(c, "seconds", "number");
    if (!s.value) return Fail(s.error);
    double seconds = s.value->get<double>();
    if (seconds < 0 || seconds > MAX_WAIT_SECONDS)
        return Fail("\"seconds\" must be from 0 to " + std::to_string(int64_t(MAX_WAIT_SECONDS)));
    // The tiny slack absorbs rounding in the summed frame times. At 1/60 s a wait of 0.25 s is 15
    // frames; a sum falling a hair short of the end would otherwise cost a sixteenth. A wait of 0
    // steps nothing.
    const double end = engine::Time::time + seconds - 1e-9;
    while (engine::Time::time < end) game_.StepFrame();
    Json a = Ok();
    a["frame"] = engine::Time::frameCount;
    a["time"] = engine::Time::time;
    return a;
}

Json Driver::Tap(const Json& c) {
    const bool byItem = c.contains("item"), byId = c.contains("id"), byPoint = c.contains("x") || c.contains("y");
    // "x" and "y" count as one way of aiming, so giving only one of them passes here and TapPoint
    // then names the missing one.
    if (int(byItem) + int(byId) + int(byPoint) != 1)
        return Fail("tap takes one of \"item\":K, \"id\":ID or \"x\":X,\"y\":Y");
    return byPoint ? TapPoint(c) : TapItem(c);
}

Json Driver::TapItem(const Json& c) {
    const bool byItem = c.contains("item");
    Field f = Need(c, byItem ? "item" : "id", "integer");
    if (!f.value) return Fail(f.error);
    const int64_t wanted = f.value->get<int64_t>();
    if (!GameProbe::LevelLoaded()) return Fail("no level is loaded");
    std::vector<GameObject*> items = GameProbe::PlayAreaItems();

    GameObject* target = nullptr;
    int64_t index = -1;
    if (byItem) {
        if (wanted < 0 || wanted >= int64_t(items.size()))
            return Fail("no item " + std::to_string(wanted) + ": the play area holds " + std::to_string(items.size()) +
                        " items");
        index = wanted;
        target = items[size_t(index)];
    } else {
        // Several items may share an id; the first in play-area order is taken.
        for (size_t i = 0; i < items.size() && !target; ++i)
            if (GameProbe::ItemIdOf(items[i]) == wanted) {
                index = int64_t(i);
                target = items[i];
            }
        if (!target) return Fail("no item with id " + std::to_string(wanted) + " in the play area");
    }
    const int id = GameProbe::ItemIdOf(target);
    std::string why;
    // Asked before anything is queued, so a refused tap uses no frame and leaves no input behind.
    if (!GameProbe::Tappable(target, why))
        return Fail("item " + std::to_string(index) + " (id " + std::to_string(id) + ") cannot be tapped: " + why);

    // A finger exactly on this item: the UI and whatever lies in front are passed by, and the
    // press and release reach it through the input phase of the next frame.
    auto& in = game_.engine().input();
    auto savedUi = in.uiRaycaster;
    auto savedWorld = in.worldRaycaster;
    in.uiRaycaster = RaycastOverride{nullptr};
    in.worldRaycaster = RaycastOverride{engine::Ref<GameObject>(target)};
    Vector2 p = ScreenPointOf(target);
    // Press and release are queued together, so the whole tap is over after the single Step below,
    // and the overrides need to stay in place for that frame only.
    in.QueuePointer(engine::PointerPhase::Down, p);
    in.QueuePointer(engine::PointerPhase::Up, p);
    Step();
    // `target` gives null when the function holds another type, meaning the frame installed a
    // raycaster of its own; putting the saved one back would undo that.
    if (in.uiRaycaster.target<RaycastOverride>()) in.uiRaycaster = savedUi;
    if (in.worldRaycaster.target<RaycastOverride>()) in.worldRaycaster = savedWorld;

    Json a = Ok();
    a["item"] = index;
    a["id"] = id;
    a["frame"] = engine::Time::frameCount;
    return a;
}

Json Driver::TapPoint(const Json& c) {
    Field x = Need(c, "x", "number"), y = Need(c, "y", "number");
    if (!x.value) return Fail(x.error);
    if (!y.value) return Fail(y.error);
    Vector2 p{x.value->get<float>(), y.value->get<float>()};
    auto& in = game_.engine().input();
    // What the finger lands on, as the input phase will find it: the UI first, then the world.
    GameObject* ui = in.uiRaycaster ? in.uiRaycaster(p) : nullptr;
    GameObject* world = (!ui && in.worldRaycaster) ? in.worldRaycaster(p) : nullptr;
    // The answer is filled in before the step, because the tap itself may remove the object it
    // lands on.
    Json a = Ok();
    if (ui) {
        a["hit"] = "ui";
        a["object"] = ButtonFinder::PathOf(ui);
    } else if (world) {
        a["hit"] = "world";
        a["object"] = world->name;
        // Only objects of the play area get "item" and "id"; other world objects are reported by
        // name alone.
        auto items = GameProbe::PlayAreaItems();
        for (size_t i = 0; i < items.size(); ++i)
            if (items[i] == world) {
                a["item"] = i;
                a["id"] = GameProbe::ItemIdOf(world);
            }
    } else {
        // Hitting nothing is no failure: the tap is still sent, answered with "ok" and recorded.
        a["hit"] = nullptr;
    }
    in.QueuePointer(engine::PointerPhase::Down, p);
    in.QueuePointer(engine::PointerPhase::Up, p);
    Step();
    a["frame"] = engine::Time::frameCount;
    return a;
}

Json Driver::Press(const Json& c) {
    Field f = Need(c, "button", "text");
    if (!f.value) return Fail(f.error);
    const std::string name = f.value->get<std::string>();
    ButtonFinder::Result found = ButtonFinder::Find(name);
    if (!found.button) return Fail(found.error);
    GameObject* go = found.button->gameObject();
    // Read before the step, as the click may load another scene and take the button with it.
    const std::string path = ButtonFinder::PathOf(go);

    // A finger on the button: its pointer handlers see the press and release, the click follows.
    auto& in = game_.engine().input();
    auto savedUi = in.uiRaycaster;
    // Replacing the UI raycaster is enough, since the world is asked only when the UI reports no
    // hit.
    in.uiRaycaster = RaycastOverride{engine::Ref<GameObject>(go)};
    Vector2 p = ScreenPointOf(go);
    in.QueuePointer(engine::PointerPhase::Down, p);
    in.QueuePointer(engine::PointerPhase::Up, p);
    Step();
    if (in.uiRaycaster.target<RaycastOverride>()) in.uiRaycaster = savedUi;

    Json a = Ok();
    a["button"] = path;
    a["frame"] = engine::Time::frameCount;
    return a;
}

Json Driver::Drag(const Json& c) {
    Field x0 = Need(c, "x0", "number"), y0 = Need(c, "y0", "number");
    Field x1 = Need(c, "x1", "number"), y1 = Need(c, "y1", "number");
    for (const Field* f : {&x0, &y0, &x1, &y1})
        if (!f->value) return Fail(f->error);
    double seconds = 0.25;
    if (c.contains("seconds")) {
        Field s = Need(c, "seconds", "number");
        if (!s.value) return Fail(s.error);
        seconds = s.value->get<double>();
        if (seconds < 0 || seconds > 60) return Fail("\"seconds\" must be from 0 to 60");
    }
    const Vector2 from{x0.value->get<float>(), y0.value->get<float>()};
    const Vector2 to{x1.value->get<float>(), y1.value->get<float>()};
    auto& in = game_.engine().input();
    // Looked up only for the answer. Unlike TapItem and Press, a drag leaves the raycasters alone,
    // so whatever really lies under the finger receives it.
    GameObject* ui = in.uiRaycaster ? in.uiRaycaster(from) : nullptr;
    // A finger down, moved along the line a little every frame, and lifted at the end.
    in.QueuePointer(engine::PointerPhase::Down, from);
    Step();
    // The default 0.25 s at 1/60 s per frame gives 15 moves. At least one move is made, so 0
    // seconds jumps to the end in a single frame, and 1/60 stands in while deltaTime is not
    // positive.
    const int frames = std::max(1, int(std::lround(seconds / double(engine::Time::deltaTime > 0 ? engine::Time::deltaTime : 1.0f / 60))));
    for (int i = 1; i <= frames; ++i) {
        // Runs from 1/frames to exactly 1, so the last move already lies on the end point where
        // the finger lifts.
        const float t = float(i) / float(frames);
        in.QueuePointer(engine::PointerPhase::Move, from + (to - from) * t);
        Step();
    }
    in.QueuePointer(engine::PointerPhase::Up, to);
    Step();
    Json a = Ok();
    a["object"] = ui ? Json(ButtonFinder::PathOf(ui)) : Json(nullptr);
    // The two extra frames are the press and the release: 17 in all for the default drag.
    a["frames"] = frames + 2;
    a["frame"] = engine::Time::frameCount;
    return a;
}

Json Driver::Type(const Json& c) {
    Field f = Need(c, "field", "text");
    if (!f.value) return Fail(f.error);
    Field t = Need(c, "text", "text");
    if (!t.value) return Fail(t.error);
    FieldFinder::Result found = FieldFinder::Find(f.value->get<std::string>());
    if (!found.field) return Fail(found.error);
    engine::InputField* field = found.field;
    // As a player would: tap the field, type, and with "submit" press Return.
    field->ActivateInputField();
    // Replaces the old text unless "replace" is false, which leaves the field's content in place
    // before typing.
    if (c.value("replace", true)) field->Clear();
    auto& in = game_.engine().input();
    in.QueueText(t.value->get<std::string>());
    Step();
    if (c.value("submit", false)) {
        // Key down and key up get a frame each, so the game sees Return held for one frame and
        // then let go.
        in.QueueKey(engine::KeyCode::Return, true);
        Step();
        in.QueueKey(engine::KeyCode::Return, false);
        Step();
    }
    Json a = Ok();
    a["field"] = ButtonFinder::PathOf(field->gameObject());
    // Handle reads this flag to keep the command, which carries the typed text, out of the
    // recording.
    a["password"] = field->isPassword;
    a["frame"] = engine::Time::frameCount;
    return a;
}

Json Driver::Load(const Json& c) {
    Field f = Need(c, "scene", "text");
    if (!f.value) return Fail(f.error);
    const std::string scene = f.value->get<std::string>();
    if (!game_.engine().HasScene(scene)) return Fail("no scene named '" + scene + "'");
    // LoadScene only files the request; the step after it carries the load out, so the scene name
    // is read after that.
    game_.engine().LoadScene(scene);
    Step();
    Json a = Ok();
    a["scene"] = engine::SceneManager::ActiveSceneName();
    a["frame"] = engine::Time::frameCount;
    return a;
}

Json Driver::Clock(const Json& c) {
    Field f = Need(c, "advance", "number");
    if (!f.value) return Fail(f.error);
    double seconds = f.value->get<double>();
    // Negative values turn the clock back. The bound is tested before rounding, which keeps the
    // conversion to whole seconds within range.
    if (std::fabs(seconds) > MAX_CLOCK_ADVANCE)
        return Fail("\"advance\" must be within ten years either way");
    // Rounds to the nearest second, halves away from zero: 1.5 moves the clock by 2, 0.4 by
    // nothing. No frame is stepped.
    game_.AdvanceClock(int64_t(std::llround(seconds)));
    Json a = Ok();
    a["clock"] = engine::WallClock::Now();
    return a;
}

Json Driver::State() {
    Json s = Ok();
    s["scene"] = engine::SceneManager::ActiveSceneName();
    s["frame"] = engine::Time::frameCount;
    s["time"] = engine::Time::time;
    s["record"] = GameProbe::Record();
    Json prefs = Json::parse(engine::PlayerPrefs::Dump(), nullptr, false);
    // Preferences that do not parse show up as an empty object, so "prefs" stays an object for
    // clients.
    s["prefs"] = prefs.is_discarded() ? Json::object() : prefs;
    s["level"] = GameProbe::Level();
    s["popups"] = GameProbe::Popups();
    s["bridge"] = GameProbe::Bridge();
    s["lives"] = GameProbe::Lives();
    s["menu"] = GameProbe::Menu();
    s["cloud"] = CloudState();
    if (Json rooms = GameProbe::Rooms(); !rooms.is_null()) {
        Json& menu = s["menu"];
        // The room data is placed under "menu" even when the menu probe gave no object; one is
        // made to hold it.
        if (!menu.is_object()) menu = Json::object();
        menu["rooms"] = std::move(rooms);
        menu["tutorial"] = GameProbe::MenuTutorial();
        menu["tutorialButtons"] = GameProbe::MenuTutorialButtons();
    }
    s["fields"] = FieldFinder::State();
    s["buttons"] = ButtonFinder::PressableNames();
    s["sounds"] = VornBase::SoundManager::TakePlayed();
    s["log"] = log_;
    // Cleared once copied, so each log line appears in one snapshot only. Whoever asks for the
    // state takes the lines, the bot's own polling included.
    log_.clear();
    return s;
}

}  // namespace app
