#pragma once
// What a content load hands back: the data, or every problem found. A failed load carries no
// data at all, so nothing half-read reaches the game.
#include <string>
#include <vector>

namespace VornBase {

template <class T>
struct ContentResult {
    T value{};
    std::vector<std::string> errors;

    bool Ok() const { return errors.empty(); }
    // All problems, one per line.
    std::string Error() const {
        std::string text;
        for (const auto& e : errors) {
            if (!text.empty()) text += '\n';
            text += e;
        }
        return text;
    }
};

}  // namespace VornBase
