/*
 * Reads the item and level lists from the content folder and turns them into inactive template
 * objects, plus levels whose entries point at those templates. Load fills the file data and has to
 * succeed first; until then the template and level accessors give null or empty results. Those
 * accessors go through EnsureTemplates, which builds the whole set on the first call in an engine
 * and returns at once while its holder object lives. Levels refer to items by name, while looks
 * and mesh keys go by item id. The file data and the meshes outlive an engine; the template
 * objects do not.
 */
#include "game/scenes/LevelContent.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

#include "engine/anim/Animation.h"
#include "engine/assets/MeshGen.h"
#include "engine/assets/MeshRenderer.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/particles/ParticleBurst.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/ConeCollider.h"
#include "engine/physics/CylinderCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/SphereCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/storage/Paths.h"
#include "engine/ui/UI.h"
#include "game/content/ContentLoader.h"
#include "game/content/ItemBodies.h"
#include "game/content/ItemMeshes.h"
#include "game/levelplay/WorldSpaceToUI.h"
#include "game/levelplay/EffectLifetime.h"
#include "game/levelplay/ItemCollect.h"
#include "game/levelplay/ItemId.h"

namespace VornBase {

using engine::GameObject;

namespace {

// `loaded` says that a read was tried, not that it worked: after a failure it is true, `error`
// holds the text and both lists are empty.
struct Files {
    bool loaded = false;
    std::string error;
    ItemList items;
    LevelList levels;
};

Files& files() {
    static Files f;
    return f;
}

// Template objects of the engine that made them; a new engine finds the holder gone.
struct Templates {
    // The raw pointers below are to this object and its descendants, so they may be used only
    // while this reference still finds it.
    engine::Ref<GameObject> holder;
    std::map<std::string, GameObject*> byName;
    std::map<int, GameObject*> byId;
    // These point into the maps' templates, so they have to be rebuilt whenever the templates are.
    std::vector<Level> levels;
    GameObject* hammer = nullptr;
    GameObject* mergeFx = nullptr;
    GameObject* cardFx = nullptr;
    GameObject* starPoint = nullptr;
};

Templates& templates() {
    static Templates t;
    return t;
}

// The merge's pop: a quick swell past full size, a small settle, then gone.
engine::AnimationClipPtr MergePopClip() {
    // One clip serves every copy. Its last key is scale 0, so the puff stays out of sight once the
    // clip has run its 0.26 seconds.
    static const engine::AnimationClipPtr clip = [] {
        auto c = engine::AnimationClip::Create("MergePop", 0.26f);
        c->LocalScale("", {{0.0f, {0.3f, 0.3f, 0.3f}}, {0.07f, {1.2f, 1.2f, 1.2f}}, {0.14f, {0.95f, 0.95f, 0.95f}}, {0.26f, {0, 0, 0}}});
        return engine::AnimationClipPtr(c);
    }();
    return clip;
}

// Meshes are engine-free data, generated once per process and shared by every copy. The
// collision shape stays that of the item's content shape, turned to where its look stands it.
struct ItemLook {
    std::shared_ptr<const engine::MeshData> mesh;
    // Null when the item has no separate near mesh.
    std::shared_ptr<const engine::MeshData> near;
    std::shared_ptr<const engine::MeshData> shape;
    int shapeAxis = 1;
};

// Keyed by id alone, so the first data seen for an id decides its look for the rest of the
// process. The returned reference stays good while other items are added, because a std::map does
// not move its entries.
const ItemLook& LookFor(const ItemTemplateData& d) {
    static std::map<int, ItemLook> cache;
    auto it = cache.find(d.id);
    if (it != cache.end()) return it->second;
    ItemMeshes::ItemLook look = ItemMeshes::ForItem(d);
    std::shared_ptr<const engine::MeshData> near;
    if (!look.near.Empty()) near = std::make_shared<const engine::MeshData>(std::move(look.near));
    return cache[d.id] = ItemLook{std::make_shared<const engine::MeshData>(std::move(look.mesh)), std::move(near),
                                  std::make_shared<const engine::MeshData>(std::move(look.shape)), look.shapeAxis};
}

// The hull's extreme points in 26 directions: close to the full outline, and a far cheaper shape
// for a pile of a few hundred items to touch and come to rest with.
std::vector<engine::Vector3> SimplifiedHull(const std::vector<engine::Vector3>& points) {
    // With 26 points or fewer the search could not be relied on to shorten the list, so it is used
    // as it is.
    if (points.size() <= 26) return points;
    std::vector<engine::Vector3> out;
    // The 27 combinations of -1, 0 and 1, less the zero vector, give 6 face, 12 edge and 8 corner
    // directions.
    for (int x = -1; x <= 1; ++x)
        for (int y = -1; y <= 1; ++y)
            for (int z = -1; z <= 1; ++z) {
                // The zero vector has no direction to normalize.
                if (x == 0 && y == 0 && z == 0) continue;
                engine::Vector3 d = engine::Vector3{float(x), float(y), float(z)}.Normalized();
                const engine::Vector3* best = &points[0];
                float bestDot = engine::Vector3::Dot(*best, d);
                for (const auto& p : points)
                    if (float dot = engine::Vector3::Dot(p, d); dot > bestDot) {
                        bestDot = dot;
                        best = &p;
                    }
                // One point can be the furthest in several directions, but is kept once. Exact
                // comparison is enough, since both sides are copies from the same list. The result
                // therefore has between 1 and 26 points.
                if (std::find(out.begin(), out.end(), *best) == out.end()) out.push_back(*best);
            }
    return out;
}

// Shapes whose outline a primitive follows closely get that primitive: a pile of them costs a
// fraction of a pile of hulls. The rest keep the simplified hull of their mesh.
engine::Collider* AddItemCollider(GameObject* go, const std::string& shape, const engine::MeshData& shapeMesh, int axis) {
    // The shape's mesh comes turned to stand along `axis`, where its primitive's axis goes.
    const engine::MeshData& mesh = shapeMesh;
    // The axis is used as an index into a vector's components below, so it must be 0, 1 or 2.
    axis = std::clamp(axis, 0, 2);
    engine::Vector3 lo, hi;
    mesh.BoundsOf(lo, hi);
    engine::Vector3 size = hi - lo;
    engine::Vector3 center = (hi + lo) * 0.5f;
    // Rounding noise would make a compound of a centred shape.
    for (float* c : {&center.x, &center.y, &center.z})
        if (std::fabs(*c) < 1e-3f) *c = 0;
    // Reads x, y and z as an array, which relies on the three floats lying next to each other in
    // Vector3. With axis 1 and size (2, 3, 1), `along` is 3 and `round` is half the larger of 1
    // and 2, so 1.
    const float along = (&size.x)[axis];
    const float round = 0.5f * std::max((&size.x)[(axis + 1) % 3], (&size.x)[(axis + 2) % 3]);
    if (shape == "sphere") {
        auto* c = go->AddComponent<engine::SphereCollider>();
        // The longest side sets the radius, so a slightly flattened ball gets a sphere that
        // reaches past its flat sides.
        c->radius = 0.5f * std::max(size.x, std::max(size.y, size.z));
        c->center = center;
        return c;
    }
    if (shape == "box" || shape == "roundedbox" || shape == "letter") {
        auto* c = go->AddComponent<engine::BoxCollider>();
        c->size = size;
        c->center = center;
        return c;
    }
    if (shape == "cylinder" || shape == "torus" || shape == "donut") {
        auto* c = go->AddComponent<engine::CylinderCollider>();
        c->radius = round;
        c->height = along;
        c->direction = axis;
        c->center = center;
        return c;
    }
    if (shape == "capsule" || shape == "egg") {
        auto* c = go->AddComponent<engine::CapsuleCollider>();
        c->radius = round;
        // The height is never less than the diameter: an egg with `along` 1.0 and `round` 0.6 gets
        // 1.2.
        c->height = std::max(along, 2 * round);
        c->direction = axis;
        c->center = center;
        return c;
    }
    if (shape == "cone") {
        auto* c = go->AddComponent<engine::ConeCollider>();
        c->radius = round;
        c->height = along;
        c->direction = axis;
        c->center = center;
        return c;
    }
    // Shapes not named above end here. The hull points are already in the mesh's own coordinates,
    // so no centre is set.
    auto* c = go->AddComponent<engine::MeshCollider>();
    c->points = SimplifiedHull(mesh.hull);
    return c;
}

// Numbers other than the letters and combo codes count as a normal level.
Level::LevelType TypeOf(int t) {
    if (t == LevelData::LETTERS) return Level::LevelType::letters;
    if (t == LevelData::COMBO) return Level::LevelType::combo;
    return Level::LevelType::normal;
}

// The result has one target per entry, in the same order. A name without a template gives a null
// target instead of being dropped, so positions still match the data.
std::vector<LevelGroupTarget> Resolve(const std::vector<LevelGroupData>& entries, const Templates& t) {
    std::vector<LevelGroupTarget> out;
    out.reserve(entries.size());
    for (const auto& e : entries) {
        auto it = t.byName.find(e.levelItem);
        out.push_back({it == t.byName.end() ? nullptr : it->second, e.levelItemQty, e.change});
    }
    return out;
}

}  // namespace

std::string LevelContent::Load() {
    Files& f = files();
    if (f.loaded) return f.error;
    f = Files{};
    // Set before reading, so that a failure is remembered too: later calls return the same error
    // without touching the files until Reset.
    f.loaded = true;
    std::string dir = engine::Paths::ContentPath();
    auto items = LoadItems(dir + "/items.json");
    if (!items.Ok()) {
        f.error = items.Error();
    } else {
        // Levels are checked against the item list, so they are read only once the items are good.
        auto levels = LoadLevels(dir + "/levels.json", items.value);
        if (!levels.Ok()) {
            f.error = levels.Error();
        } else {
            // Both lists are stored together or not at all; good items with bad levels leave both
            // empty.
            f.items = std::move(items.value);
            f.levels = std::move(levels.value);
        }
    }
    return f.error;
}

bool LevelContent::IsLoaded() { return files().loaded && files().error.empty(); }

void LevelContent::Reset() {
    files() = Files{};
    // Without a holder reference, the next accessor builds a new set once Load has succeeded
    // again.
    templates() = Templates{};
}

const std::vector<ItemTemplateData>& LevelContent::Items() { return files().items; }

// A null parent puts the object at the top of the scene. Every item template in the holder comes
// through here too, so a change shows in all copies.
GameObject* LevelContent::BuildItemTemplate(const ItemTemplateData& d, GameObject* parent) {
    GameObject* go = GameObject::Create(d.name, parent ? parent->transform() : nullptr);
    go->tag = d.tag;
    auto* id = go->AddComponent<ItemId>();
    id->id = d.id;
    // The same string serves as image name and mesh key: item 7 gives "item:7" for both.
    id->propImage = "item:" + std::to_string(d.id);
    id->smallSize = d.smallSize;
    go->AddComponent<ItemCollect>();
    auto* body = go->AddComponent<engine::Rigidbody>();
    // Some damping lets a pile come to rest (and stop costing physics time) soon after it lands.
    body->drag = 0.2f;
    body->angularDrag = 1.0f;
    const ItemLook& look = LookFor(d);
    auto* renderer = go->AddComponent<engine::MeshRenderer>();
    renderer->mesh = look.mesh;
    renderer->nearMesh = look.near;
    renderer->meshKey = id->propImage;
    // Built from the content shape's mesh, not from the visible one, so a detailed look does not
    // make the physics dearer.
    auto* collider = AddItemCollider(go, d.shape, *look.shape, look.shapeAxis);
    // Copies can be tapped only once DelayCollider switches the shape on.
    collider->SetEnabled(false);
    return go;
}

void LevelContent::EnsureTemplates() {
    Templates& t = templates();
    // A living holder means the set was already built in this engine.
    if (t.holder) return;
    // Drops pointers left from an earlier engine before the check below can return, so accessors
    // then find empty maps and nulls. As no holder is set in that case, the next call tries again.
    t = Templates{};
    if (!IsLoaded() || !engine::Engine::Current()) return;
    ItemBodies::Register();

    GameObject* holder = GameObject::Create("ItemTemplates");
    // The templates hang under this object, so keeping it through scene loads keeps them all.
    engine::DontDestroyOnLoad(holder);
    // Inactive: templates run nothing and take no part in physics; copies are made active.
    holder->SetActive(false);
    t.holder = holder;
    for (const auto& d : files().items) {
        GameObject* go = BuildItemTemplate(d, holder);
        t.byName[d.name] = go;
        t.byId[d.id] = go;
        // The first item with this tag in file order becomes the hammer.
        if (d.tag == "Hammer" && !t.hammer) t.hammer = go;
    }

    t.mergeFx = GameObject::Create("Match3Explosion", holder->transform());
    {
        // Stars scatter from the merged item while a bright puff pops up and is gone.
        auto* burst = t.mergeFx->AddComponent<engine::ParticleBurst>();
        // Static, so later engines reuse the mesh even though the objects around it are made
        // again.
        static const auto star = std::make_shared<const engine::MeshData>(ItemMeshes::Star(engine::Color::white()));
        burst->mesh = star;
        burst->meshKey = "fx:merge-star";
        burst->count = 18;
        burst->speed = 9.0f;
        burst->drag = 4.5f;
        burst->lifetime = 0.6f;
        burst->startSize = 0.5f;
        burst->endSize = 0.2f;
        // Face up to the camera, turning in its plane.
        burst->tumble = false;
        burst->meshRotation = engine::Quaternion::Euler(-90, 0, 0);
        burst->spinSpeed = 400.0f;
        burst->palette = {{1.0f, 0.85f, 0.3f}, {1.0f, 0.97f, 0.8f}, {1.0f, 0.55f, 0.7f}, {0.5f, 0.9f, 1.0f}};
        GameObject* flash = GameObject::Create("Pop", t.mergeFx->transform());
        auto* r = flash->AddComponent<engine::MeshRenderer>();
        static const auto puff = std::make_shared<const engine::MeshData>(engine::MeshGen::Sphere(0.5f, engine::Color::white(), 16, 10));
        r->mesh = puff;
        r->meshKey = "fx:merge-pop";
        r->tint = {1.0f, 0.95f, 0.7f, 0.85f};
        r->castShadows = false;
        // Hidden until the clip takes over the scale, starting at 0.3.
        flash->transform()->localScale = {0, 0, 0};
        auto* pop = flash->AddComponent<engine::Animation>();
        pop->clip = MergePopClip();
        pop->AddClip(pop->clip);
        pop->playAutomatically = true;
    }
    t.cardFx = engine::CreateUIObject("CardFX", holder->transform());
    {
        t.cardFx->GetComponent<engine::RectTransform>()->sizeDelta = {220, 220};
        auto* img = t.cardFx->AddComponent<engine::Image>();
        img->sprite = "icon:star";
        img->color = {1.0f, 0.9f, 0.4f, 0.9f};
        // The burst must not take taps meant for what lies beneath it.
        img->raycastTarget = false;
        auto* life = t.cardFx->AddComponent<EffectLifetime>();
        life->lifetime = 0.8f;
        life->startScale = 0.4f;
        life->endScale = 1.3f;
    }
    t.starPoint = GameObject::Create("StarPoint", holder->transform());
    t.starPoint->AddComponent<WorldSpaceToUI>();

    // Comes after the item loop, because names are resolved through the map filled there.
    for (const auto& d : files().levels) {
        Level L;
        L.levelNum = d.levelNum;
        L.secondsLevel = d.secondsLevel;
        L.secondsFor3Stars = d.secondsFor3Stars;
        L.seconsFor2Stars = d.seconsFor2Stars;
        L.levelType = TypeOf(d.levelType);
        L.levelItemGroups = Resolve(d.levelItemGroups, t);
        L.levelObjectives = Resolve(d.levelObjectives, t);
        for (const auto& name : d.levelLetters) {
            auto it = t.byName.find(name);
            // An unknown letter keeps its place as null, so the order and length of the word do
            // not change.
            L.levelLetters.push_back(it == t.byName.end() ? nullptr : it->second);
        }
        L.specialItems = Resolve(d.specialItems, t);
        t.levels.push_back(std::move(L));
    }
}

// The returned list is the stored one, and Reset or a rebuild for a new engine replaces its
// contents; don't hold on to its elements across either.
const std::vector<Level>& LevelContent::AuthoredLevels() {
    EnsureTemplates();
    return templates().levels;
}

// Null for an unknown name, or when the templates could not be built.
GameObject* LevelContent::Template(const std::string& itemName) {
    EnsureTemplates();
    auto& m = templates().byName;
    auto it = m.find(itemName);
    return it == m.end() ? nullptr : it->second;
}

GameObject* LevelContent::TemplateById(int id) {
    EnsureTemplates();
    auto& m = templates().byId;
    auto it = m.find(id);
    return it == m.end() ? nullptr : it->second;
}

// Null when no item carries the "Hammer" tag.
GameObject* LevelContent::HammerTemplate() {
    EnsureTemplates();
    return templates().hammer;
}

// Walks the item list rather than the id map, which would sort by id and lose the file order.
// Items without a template are skipped, so the result holds no nulls.
std::vector<GameObject*> LevelContent::TemplatesWithTag(const std::string& tag) {
    EnsureTemplates();
    std::vector<GameObject*> out;
    for (const auto& d : files().items)
        if (d.tag == tag)
            if (GameObject* go = templates().byId[d.id]) out.push_back(go);
    return out;
}

GameObject* LevelContent::MergeEffectTemplate() {
    EnsureTemplates();
    return templates().mergeFx;
}

GameObject* LevelContent::CardEffectTemplate() {
    EnsureTemplates();
    return templates().cardFx;
}

GameObject* LevelContent::StarPointTemplate() {
    EnsureTemplates();
    return templates().starPoint;
}

}  // namespace VornBase
