/*
 * Turns a button's name or slash path into the one button that can be pressed now, and lists the
 * names that lead back to it. Both directions start from the same scan of buttons not marked for
 * destruction and share one test: active, interactable and on screen. Find matches by text first
 * and applies that test afterwards, so a hidden twin does not make a name ambiguous, and a refusal
 * can tell which condition failed.
 */
#include "app/driver/ButtonFinder.h"

#include <map>

#include "engine/core/Engine.h"
#include "engine/ui/UI.h"

namespace app {

using engine::Button;
using engine::GameObject;

namespace {

// On a page of the main menu's strip that is not in view, a button is out of a finger's reach.
bool OnScreen(const Button* b) {
    auto* rt = b->gameObject()->GetComponent<engine::RectTransform>();
    auto* canvas = rt ? rt->canvas() : nullptr;
    // Without a canvas there is nothing to measure against, so the button counts as on screen.
    if (!canvas) return true;
    const engine::Rect r = rt->WorldRect();
    const engine::Vector2 size = canvas->CanvasSize();
    // More than half a unit must overlap the canvas, so a page parked right beside the view is
    // out: on a canvas 1080 wide, a button starting at x = 1080 fails r.x < 1079.5.
    return r.x + r.width > 0.5f && r.x < size.x - 0.5f && r.y + r.height > 0.5f && r.y < size.y - 0.5f;
}

bool Pressable(const Button* b) { return b->gameObject()->activeInHierarchy() && b->IsInteractable() && OnScreen(b); }

bool EndsWithSegments(const std::string& path, const std::string& tail) {
    if (path == tail) return true;
    // The slash test makes whole names match: "Panel/Home" fits "Popup/Panel/Home" but not
    // "SubPanel/Home". The size test comes first because the subtractions would wrap around on a
    // shorter path.
    return path.size() > tail.size() && path.compare(path.size() - tail.size(), tail.size(), tail) == 0 &&
           path[path.size() - tail.size() - 1] == '/';
}

std::vector<Button*> AllButtons() {
    std::vector<Button*> out;
    for (Button* b : engine::FindObjectsOfType<Button>(true))
        if (!b->IsDestroyRequested() && !b->gameObject()->IsDestroyRequested()) out.push_back(b);
    return out;
}

}  // namespace

// Climbs from the object to its root, putting each parent's name in front; a null object gives an
// empty path.
std::string ButtonFinder::PathOf(const GameObject* go) {
    std::string path;
    for (const engine::Transform* t = go ? go->transform() : nullptr; t; t = t->parent())
        path = path.empty() ? t->gameObject()->name : t->gameObject()->name + "/" + path;
    return path;
}

std::vector<std::string> ButtonFinder::PressableNames() {
    std::vector<Button*> pressable;
    std::map<std::string, int> count;
    for (Button* b : AllButtons())
        if (Pressable(b)) {
            pressable.push_back(b);
            // Counts pressable buttons only, so a name shared with a hidden button stays short,
            // and Find still settles on the pressable one.
            ++count[b->gameObject()->name];
        }
    std::vector<std::string> names;
    for (Button* b : pressable)
        names.push_back(count[b->gameObject()->name] > 1 ? PathOf(b->gameObject()) : b->gameObject()->name);
    return names;
}

ButtonFinder::Result ButtonFinder::Find(const std::string& nameOrPath) {
    const bool isPath = nameOrPath.find('/') != std::string::npos;
    std::vector<Button*> matches;
    for (Button* b : AllButtons()) {
        bool hit = isPath ? EndsWithSegments(PathOf(b->gameObject()), nameOrPath) : b->gameObject()->name == nameOrPath;
        if (hit) matches.push_back(b);
    }
    if (isPath) {
        // A full path from the root wins over paths that merely end the same way.
        for (Button* b : matches)
            if (PathOf(b->gameObject()) == nameOrPath) {
                matches = {b};
                break;
            }
    }
    if (matches.empty()) return {nullptr, "no button named '" + nameOrPath + "'"};

    std::vector<Button*> pressable;
    for (Button* b : matches)
        if (Pressable(b)) pressable.push_back(b);
    if (pressable.size() == 1) return {pressable[0], {}};
    if (pressable.size() > 1) {
        std::string list;
        for (Button* b : pressable) list += (list.empty() ? "" : ", ") + PathOf(b->gameObject());
        return {nullptr, "several buttons are named '" + nameOrPath + "'; give a path: " + list};
    }
    // None can be pressed: say why for the first one.
    Button* b = matches[0];
    if (!b->gameObject()->activeInHierarchy()) return {nullptr, "button '" + nameOrPath + "' is not active"};
    if (!b->IsInteractable()) return {nullptr, "button '" + nameOrPath + "' is not interactable"};
    // Active and interactable have been ruled out above, so the screen test is the one part of
    // Pressable left that can have failed.
    return {nullptr, "button '" + nameOrPath + "' is off the screen"};
}

}  // namespace app
