#pragma once
// Finds the UI buttons a player could press, by object name or by a slash-separated path from
// the scene root ("winpopup/Panel/HomeButton") where names repeat.
#include <string>
#include <vector>

namespace engine {
class Button;
class GameObject;
}  // namespace engine

namespace app {

class ButtonFinder {
public:
    // "Canvas/Popups/winpopup/HomeButton": the object's names from its root down.
    static std::string PathOf(const engine::GameObject* go);
    // The active, interactable buttons of the loaded scenes, in creation order, each named so
    // that Find gives it back: its name, or its path when another such button has that name.
    static std::vector<std::string> PressableNames();

    struct Result {
        engine::Button* button = nullptr;
        std::string error;  // why none was found or why it cannot be pressed
    };
    // A name (or path) that matches several buttons picks the one pressable among them; several
    // pressable ones are an error that lists their paths.
    static Result Find(const std::string& nameOrPath);
};

}  // namespace app
