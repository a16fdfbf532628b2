/*
 * Keeps one registry of icons for the whole process, as two lists matched by position and searched
 * in order by name. Both Register overloads go through Put, which overwrites an entry in place or
 * appends to both lists; Find reads the same lists, and nothing takes entries out.
 */
#include "engine/assets/IconSet.h"

#include <algorithm>
#include <deque>

namespace engine {

namespace {

struct Set {
    std::vector<std::string> names;
    std::deque<IconSet::Icon> icons;  // parallel to names; a deque keeps Find's pointers valid
};

// Built on the first call, so registering works even from another file's static initialisers.
Set& S() {
    static Set set;
    return set;
}

}  // namespace

namespace {
void Put(const std::string& name, IconSet::Icon icon) {
    auto& s = S();
    const auto it = std::find(s.names.begin(), s.names.end(), name);
    if (it != s.names.end()) {
        // Overwritten where it stands, so pointers from Find show the new icon.
        s.icons[static_cast<size_t>(it - s.names.begin())] = std::move(icon);
        return;
    }
    s.names.push_back(name);
    s.icons.push_back(std::move(icon));
}
}  // namespace

void IconSet::Register(const std::string& name, std::function<MeshData()> build, Quaternion rotation) {
    Put(name, {std::move(build), rotation, nullptr});
}

void IconSet::Register(const std::string& name, std::function<MeshData()> build,
                       std::function<Quaternion(const MeshData&)> turnFor) {
    Put(name, {std::move(build), {}, std::move(turnFor)});
}

const IconSet::Icon* IconSet::Find(std::string_view name) {
    auto& s = S();
    const auto it = std::find(s.names.begin(), s.names.end(), name);
    return it == s.names.end() ? nullptr : &s.icons[static_cast<size_t>(it - s.names.begin())];
}

const std::vector<std::string>& IconSet::Names() { return S().names; }

}  // namespace engine
