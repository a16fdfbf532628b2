#pragma once
// The text fields a player could type into now (active on screen), found by object name or by a
// path's last segments, as buttons are. A password field's text never leaves it: the snapshot
// gives its length only.
#include <nlohmann/json.hpp>
#include <string>

namespace engine {
class InputField;
}

namespace app {

class FieldFinder {
public:
    struct Result {
        engine::InputField* field = nullptr;
        std::string error;
    };
    static Result Find(const std::string& nameOrPath);
    // [{"name","text" (absent for passwords),"length","password","focused"}, ...]
    static nlohmann::ordered_json State();
};

}  // namespace app
