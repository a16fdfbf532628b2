/*
 * Works out which text fields can be typed into at this moment, then either picks one by name or
 * describes them all. Find and State both start from OnScreen, so a field that State lists is one
 * that Find can reach. Nothing is kept between calls: each one searches the scene again, and a
 * Result's pointer belongs to the engine.
 */
#include "app/driver/FieldFinder.h"

#include "app/driver/ButtonFinder.h"
#include "engine/core/Engine.h"
#include "engine/ui/InputField.h"

namespace app {

namespace {
std::vector<engine::InputField*> OnScreen() {
    std::vector<engine::InputField*> out;
    for (auto* f : engine::FindObjectsOfType<engine::InputField>(true))
        if (!f->IsDestroyRequested() && f->gameObject()->activeInHierarchy() && f->interactable) out.push_back(f);
    return out;
}
// The slash test makes the match stop at a whole segment: for "Canvas/Login/Email", both "Email"
// and "Login/Email" match, but "mail" does not. The size check must come first, or the
// subtractions would wrap around.
bool Names(const std::string& path, const std::string& name) {
    return path == name || (path.size() > name.size() && path.compare(path.size() - name.size(), name.size(), name) == 0 &&
                            path[path.size() - name.size() - 1] == '/');
}
}  // namespace

FieldFinder::Result FieldFinder::Find(const std::string& nameOrPath) {
    std::vector<engine::InputField*> hits;
    std::string all;
    for (auto* f : OnScreen()) {
        const std::string path = ButtonFinder::PathOf(f->gameObject());
        all += (all.empty() ? "" : ", ") + f->gameObject()->name;
        if (Names(path, nameOrPath)) hits.push_back(f);
    }
    if (hits.size() == 1) return {hits[0], {}};
    if (hits.empty())
        return {nullptr, "no text field \"" + nameOrPath + "\" on screen" + (all.empty() ? "" : " (fields: " + all + ")")};
    return {nullptr, "several text fields are named \"" + nameOrPath + "\"; give more of the path"};
}

nlohmann::ordered_json FieldFinder::State() {
    auto out = nlohmann::ordered_json::array();
    for (auto* f : OnScreen()) {
        size_t chars = 0;
        // Counts UTF-8 characters, not bytes: continuation bytes have 10 as their top bits, so "é"
        // (C3 A9) counts once.
        for (unsigned char c : f->text()) chars += (c >> 6) != 2;
        nlohmann::ordered_json j{{"name", f->gameObject()->name}};
        if (!f->isPassword) j["text"] = f->text();
        j["length"] = chars;
        j["password"] = f->isPassword;
        j["focused"] = f->isFocused();
        out.push_back(std::move(j));
    }
    return out;
}

}  // namespace app
