#pragma once
// Keeps the Text on its object in the selected language: the text of `key` (with `args` filled
// into "{0}"...) whenever the object is enabled and whenever the locale changes.
#include <string>
#include <vector>

#include "engine/core/Component.h"

namespace engine {

class LocalizedText : public Component {
public:
    LocalizedText() = default;
    LocalizedText(const LocalizedText& o) : Component(o), key(o.key), args(o.args) {}

    std::string key;
    std::vector<std::string> args;

    void Refresh();
    void OnEnable() override;
    void OnDisable() override;
    std::string TypeName() const override { return "LocalizedText"; }

private:
    int token_ = 0;
};

}  // namespace engine
