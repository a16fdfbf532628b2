#pragma once
// The level scene's content from content/: the item templates (built once into inactive objects
// that survive scene loads) and the authored level list resolved to those templates.
//
// The files are read and checked once per process. Template objects belong to an engine, so they
// are made again when a new engine runs (each test has its own).
#include <string>
#include <vector>

#include "game/content/ItemTemplateData.h"
#include "game/levelplay/Level.h"

namespace engine {
class GameObject;
}

namespace VornBase {

class LevelContent {
public:
    // Reads and checks items.json and levels.json of the content folder. Returns "" when both are
    // good, else every problem, each naming the file and the entry. Play must not start then.
    static std::string Load();
    static bool IsLoaded();
    // Forgets what was read (a different content folder, tests).
    static void Reset();

    // Built on first use in the current engine; empty when the content did not load.
    static const std::vector<Level>& AuthoredLevels();
    static engine::GameObject* Template(const std::string& itemName);
    static engine::GameObject* TemplateById(int id);
    static engine::GameObject* HammerTemplate();
    // Every template of a tag ("Items", "Letters", "Special", "Hammer"), in file order.
    static std::vector<engine::GameObject*> TemplatesWithTag(const std::string& tag);
    // The templates of the level scene's effects: the merge burst, the card burst, the star pin.
    static engine::GameObject* MergeEffectTemplate();
    static engine::GameObject* CardEffectTemplate();
    static engine::GameObject* StarPointTemplate();

    static const std::vector<ItemTemplateData>& Items();
    // The template of one item as the level scene makes it, under `parent`.
    static engine::GameObject* BuildItemTemplate(const ItemTemplateData& data, engine::GameObject* parent);

private:
    static void EnsureTemplates();
};

}  // namespace VornBase
