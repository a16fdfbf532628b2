/*
 * Keeps one optional set of body settings per shape kind in a table shared by the whole program.
 * Register fills a slot after checking the values, For reads it and falls back to Default when it
 * is empty, and ResetAll empties them all.
 */
#include "engine/physics/BodySettings.h"

#include <array>
#include <cmath>
#include <optional>

#include "engine/core/Log.h"

namespace engine {

namespace {

// Compound must stay the last kind: one added after it would have no slot and could not be
// registered.
constexpr size_t KINDS = size_t(ShapeType::Compound) + 1;

std::array<std::optional<BodySettings>, KINDS>& Table() {
    static std::array<std::optional<BodySettings>, KINDS> table;
    return table;
}

bool Usable(float v) { return std::isfinite(v) && v >= 0; }

}  // namespace

BodySettings BodySettings::Default(ShapeType type) {
    BodySettings s;
    if (type == ShapeType::ConvexHull || type == ShapeType::Cone) s.margin = 0.01f;
    return s;
}

void BodySettings::Register(ShapeType type, const BodySettings& settings) {
    const size_t k = size_t(type);
    if (k >= KINDS) return;
    if (!Usable(settings.sleepSpeed) || !Usable(settings.sleepSpin) || !Usable(settings.margin)) {
        Log::Warning("Physics: body settings refused: every value must be a number of zero or more");
        return;
    }
    Table()[k] = settings;
}

BodySettings BodySettings::For(ShapeType type) {
    const size_t k = size_t(type);
    if (k < KINDS && Table()[k]) return *Table()[k];
    return Default(type);
}

void BodySettings::ResetAll() { Table().fill(std::nullopt); }

}  // namespace engine
