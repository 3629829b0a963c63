/*
 * Turns a SceneOptions into the JSON scene document that the scene loader reads, and hands tests
 * the path strings of the objects in it. The options are filled first through AddLine, AddFood and
 * AddObstacle; BuildSceneJson then reads them and lets one helper per part of the scene build a
 * tree of Node values, whose JSON goes into a single "objects" array. Objects refer to each other
 * by path strings and materials by name, so a name given to a Node here must agree with the
 * fields, bindings and path functions that mention it, and the compiler cannot check that. The
 * functions keep no state between calls, so the same options give the same document.
 */
#include "tests/game/support/run_scene_layout.hpp"

#include <functional>
#include <string>
#include <utility>

namespace game_test {

using nlohmann::json;

namespace {

json Vec(engine::Vec3 v) {
    return json::array({v.x, v.y, v.z});
}

// Channels go out as whole numbers from 0 to 255: the main colour of theme 2 becomes [12, 0, 0,
// 255]. The "color" fields of the images in the canvas do not pass through here and are written as
// 0 or 1 per channel.
json Colour(engine::Rgba8 c) {
    return json::array({c.r, c.g, c.b, c.a});
}

// One object of the scene file, built up with chained calls.
class Node {
  public:
    // The name is the one key each node has. The other keys appear only once their setter is
    // called, so what an absent key means is left to the loader.
    explicit Node(std::string name) { j_["name"] = std::move(name); }

    Node& Tag(const std::string& tag) {
        j_["tag"] = tag;
        return *this;
    }
    Node& Inactive() {
        j_["active"] = false;
        return *this;
    }
    // Indexing creates the "transform" object on first use, so Position, Rotation and Scale can be
    // called in any order or left out. A second call of the same setter replaces the first value.
    Node& Position(engine::Vec3 p) {
        j_["transform"]["position"] = Vec(p);
        return *this;
    }
    Node& Rotation(engine::Vec3 euler) {
        j_["transform"]["rotation"] = Vec(euler);
        return *this;
    }
    Node& Scale(engine::Vec3 s) {
        j_["transform"]["scale"] = Vec(s);
        return *this;
    }
    // Appends, so components stand in the file in the order of the calls, and calling twice with
    // one type adds two components. Fields and bindings are written only when they hold something,
    // and "enabled" only when it is false, which keeps plain components down to their type.
    Node& Component(const std::string& type, json fields = json::object(), bool enabled = true,
                    json bindings = json::array()) {
        json c{{"type", type}};
        if (!fields.empty()) c["fields"] = std::move(fields);
        if (!enabled) c["enabled"] = false;
        if (!bindings.empty()) c["bindings"] = std::move(bindings);
        j_["components"].push_back(std::move(c));
        return *this;
    }
    // Stores a copy of the child's JSON as it is at this moment. A child must therefore be
    // finished, with its own children attached, before it is passed here; changes made to it
    // afterwards do not reach the parent. This is why the builders below work from the innermost
    // object outwards.
    Node& Child(const Node& child) {
        j_["children"].push_back(child.j_);
        return *this;
    }

    const json& Json() const { return j_; }

  private:
    // Null until the constructor sets the name, which turns it into an object. The "components"
    // and "children" arrays likewise come into being at their first push_back.
    json j_;
};

json Binding(const std::string& signal, const std::string& target, const std::string& component,
             const std::string& operation) {
    return {
        {"signal", signal}, {"target", target}, {"component", component}, {"operation", operation}};
}

// A separate overload rather than a default argument, so that a binding without an argument has no
// "arg" key at all instead of a null one.
json Binding(const std::string& signal, const std::string& target, const std::string& component,
             const std::string& operation, json arg) {
    json b = Binding(signal, target, component, operation);
    b["arg"] = std::move(arg);
    return b;
}

// A user-interface element centred `offset` canvas units from the centre of its parent.
Node UiElement(const std::string& name, engine::Vec2 offset, engine::Vec2 size) {
    Node n(name);
    n.Component("RectTransform", {{"anchoredPosition", json::array({offset.x, offset.y})},
                                  {"sizeDelta", json::array({size.x, size.y})}});
    return n;
}

// Decorations do not take the pointer, so they never hide a button from a click.
Node UiImage(const std::string& name, engine::Vec2 offset, engine::Vec2 size,
             json fields = json::object()) {
    Node n = UiElement(name, offset, size);
    // Set after the caller's fields are taken in, so it wins even over a "raycastTarget" passed by
    // the caller.
    fields["raycastTarget"] = false;
    n.Component("Image", fields);
    return n;
}

Node UiText(const std::string& name, engine::Vec2 offset, const std::string& text) {
    Node n = UiElement(name, offset, {400, 80});
    n.Component("Text", {{"text", text}, {"fontSize", 40}});
    return n;
}

// The image leaves "raycastTarget" out, unlike UiImage, because the button needs a graphic that
// takes the pointer. The bindings must come as a JSON array, even for a single one.
Node UiButton(const std::string& name, engine::Vec2 offset, engine::Vec2 size, json bindings,
              const std::string& sprite = "") {
    Node n = UiElement(name, offset, size);
    json image{{"color", json::array({1, 1, 1, 1})}};
    if (!sprite.empty()) image["sprite"] = sprite;
    n.Component("Image", image);
    n.Component("Button", json::object(), true, std::move(bindings));
    return n;
}

// The item's x and z place the object at height 0. Its box is a trigger, so it reports contact
// without blocking movement; width runs along x, depth along z, and the height is 0.3 for food and
// obstacles alike.
Node RoadObject(const RoadItem& item, const std::string& name) {
    Node n(name);
    n.Tag(item.tag).Position({item.x, 0, item.z});
    n.Component("BoxCollider",
                {{"isTrigger", true}, {"size", Vec({item.width, 0.3f, item.depth})}});
    return n;
}

// ---- the player --------------------------------------------------------------------------

Node Player() {
    // The model hangs below a pivot of its own, so the pivot can be turned while the model keeps
    // its fixed tilt of 20 degrees about x.
    Node pivot("ModelPivot");
    Node model("AntModel");
    model.Rotation({20, 0, 0})
        .Component("Animator",
                   {{"parameters", json::array({{{"name", "IsRun"}, {"kind", "bool"}},
                                                {{"name", "IsDance"}, {"kind", "trigger"}}})},
                    {"defaultState", "Idle"}})
        .Component("MeshRenderer", {{"mesh", "Ant"}, {"material", names::kAntMaterial}});
    pivot.Child(model);

    // Uses the same material name as the standing model, so both forms refer to one material.
    // Hidden at the start.
    Node fallen("Fallen");
    fallen.Inactive().Component("MeshRenderer",
                                {{"mesh", "AntFallen"}, {"material", names::kAntMaterial}});

    Node brood("BabySet");
    brood.Component("BabyReset");
    // Each follower starts inactive and at scale zero in its slot behind the player. The animator
    // sits two levels down, at "Baby i/Body/Anim", while BabyAnt and the collider are on the
    // follower itself. The name "Baby i" is the one paths::Follower builds.
    for (int i = 0; i < kBrood; ++i) {
        Node anim("Anim");
        // "IsRun" defaults to true to agree with the default state "Run"; on the player's model
        // the parameter has no default and the state is "Idle".
        anim.Component("Animator",
                       {{"parameters",
                         json::array({{{"name", "IsRun"}, {"kind", "bool"}, {"default", true}}})},
                        {"defaultState", "Run"}})
            .Component("MeshRenderer", {{"mesh", "Baby"}, {"material", names::kAntMaterial}});
        Node body("Body");
        body.Child(anim);
        Node baby("Baby " + std::to_string(i));
        baby.Inactive()
            .Position(FollowerSlot(i))
            .Scale({0, 0, 0})
            .Component("BabyAnt")
            .Component("BoxCollider", {{"size", Vec(kFollowerBox)}})
            .Child(body);
        brood.Child(baby);
    }

    Node aura("FeverAura");
    aura.Inactive();

    Node gold("GoldSet");
    // The pieces form a stack with steps of 0.05: piece 0 is at height 0.25 and piece 4 at 0.45,
    // all 0.1 behind the player's origin. They are hidden at the start.
    for (int i = 0; i < kGoldPieces; ++i) {
        Node piece("Gold " + std::to_string(i));
        piece.Inactive()
            .Position({0, 0.25f + 0.05f * static_cast<float>(i), -0.1f})
            .Rotation({0, -90, 15.9f})
            .Component("TestJump", {{"effect", "/GoldEffectTemplate"}});
        gold.Child(piece);
    }

    Node player("Player");
    // Paths starting with "./" name objects below the player itself and must match the children
    // attached at the end of this chain; the others come from the shared path constants. The
    // controller is written as disabled, so a loaded scene does not have it running until
    // something enables it.
    player.Tag("Player")
        .Component("RigidBody", {{"isKinematic", true}, {"useGravity", false}})
        .Component("BoxCollider", {{"size", Vec(kPlayerBox)}})
        .Component("TouchTranslate")
        .Component("PlayerController",
                   {{"effectPos", paths::kGrowthEffect},
                    {"antAni", "./ModelPivot/AntModel"},
                    {"greenPlane", paths::kGreenPlane},
                    {"sideWall", json::array({paths::kSideWallLeft, paths::kSideWallRight})},
                    {"statue", paths::kStatueStand},
                    {"goldSet", "./GoldSet"},
                    {"clearEffect", paths::kClearEffect},
                    {"firstPlane", paths::kFirstPlane},
                    {"secondPlane", paths::kSecondPlane}},
                   /*enabled=*/false)
        .Child(pivot)
        .Child(fallen)
        .Child(brood)
        .Child(aura)
        .Child(gold);
    return player;
}

// ---- the world -----------------------------------------------------------------------------

Node Cameras() {
    Node set("CamSet");
    // Each camera stands one unit higher and one unit further back than the one before: Cam 0 at
    // (0, 3, -6), Cam 2 at (0, 5, -8). They share priority 10, so priority cannot choose between
    // them; the active flag makes the difference.
    for (int i = 0; i < kCameras; ++i) {
        Node cam("Cam " + std::to_string(i));
        cam.Position({0, 3.0f + static_cast<float>(i), -6.0f - static_cast<float>(i)})
            .Component("VirtualCamera", {{"priority", 10},
                                         {"blendTime", 0.5},
                                         {"follow", paths::kPlayer},
                                         {"lookAt", paths::kPlayer}});
        if (i != 1) cam.Inactive();  // the title view is live at the start
        set.Child(cam);
    }
    // The "." refers to the object that carries the component, here the camera set with its
    // cameras as children.
    set.Component("FollowCam", {{"CamSet", "."}});
    return set;
}

// Items "<name> 0", "<name> 1", ... under `parent`, in the order the options added them.
void AddRoadObjects(Node& parent, const std::vector<RoadItem>& items, const std::string& name) {
    // The number in the name is the item's position in its list, which paths::FoodItem and
    // paths::Obstacle rely on. Putting an item earlier in the options therefore shifts the paths
    // of those behind it. An empty list adds nothing.
    for (size_t i = 0; i < items.size(); ++i) {
        parent.Child(RoadObject(items[i], name + " " + std::to_string(i)));
    }
}

// A per-stage container: the manager of that name with the stage names, and one inactive
// layout per layout index, "Stage 1" to "Stage 28", each filled by `fill`.
Node LayoutContainer(const std::string& manager, const std::function<void(int, Node&)>& fill) {
    // One string serves as both object name and component type, so the two cannot be changed
    // separately here.
    Node container(manager);
    container.Component(manager).Component("StageNameSet");
    for (int k = 0; k < kLayouts; ++k) {
        // Layout indexes count from 0 but the names count from 1: index 0 is "Stage 1". LayoutPath
        // applies the same shift.
        Node layout("Stage " + std::to_string(k + 1));
        layout.Inactive();
        // Must run before the layout is attached below, since Child copies it; objects added later
        // would be lost.
        fill(k, layout);
        container.Child(layout);
    }
    return container;
}

// Group 1 of each layout starts hidden, the other groups do not. A group is written with its
// FoodAntSet even if the options hold no items for it. The options are indexed without a range
// check, so they need an entry for each of the kLayouts layouts and kGroups groups.
Node FoodContainer(const SceneOptions& options) {
    return LayoutContainer("FoodManager", [&](int k, Node& layout) {
        for (int g = 0; g < kGroups; ++g) {
            Node group("Group " + std::to_string(g));
            if (g == 1) group.Inactive();
            group.Component("FoodAntSet");
            AddRoadObjects(group, options.food[k].groups[g], "Item");
            layout.Child(group);
        }
    });
}

// Obstacles sit directly under their layout with no group level between, so their paths are one
// step shorter than those of food.
Node ObstacleContainer(const SceneOptions& options) {
    return LayoutContainer("ObstacleManager", [&](int k, Node& layout) {
        AddRoadObjects(layout, options.obstacles[k], "Obstacle");
    });
}

Node Statues(const SceneOptions& options) {
    Node manager("StatueManager");
    // Starts as an empty array, not null, so the field stays a list whatever the count. The paths
    // must match the names that KingBricks gives its children.
    json kings = json::array();
    for (int i = 0; i < kKingBricks; ++i) kings.push_back("/KingBricks/King " + std::to_string(i));
    manager.Component("StatueManager", {{"kingTemp", kings}});
    // The statues share one place, 200 units along z, and only the first is active. Their bricks
    // start hidden and rise by 0.5 each, so brick 3 is at height 1.5 within its statue.
    for (int s = 0; s < options.statues; ++s) {
        Node statue("Statue " + std::to_string(s));
        statue.Position({0, 0, 200});
        if (s != 0) statue.Inactive();
        for (int b = 0; b < options.bricksPerStatue; ++b) {
            Node brick("Brick " + std::to_string(b));
            brick.Inactive().Position({0, 0.5f * static_cast<float>(b), 0});
            statue.Child(brick);
        }
        manager.Child(statue);
    }
    // Attached after the statues, so child index s of the manager is statue s and the effect comes
    // last. Adding it earlier would shift those indexes.
    Node effect("CompletionEffect");
    effect.Inactive();
    manager.Child(effect);
    return manager;
}

// A root object of its own, not a part of the statue manager, which reaches the bricks by path.
// They start hidden at the statues' z, from height 10 upwards in steps of 0.5: King 2 is at 11.
Node KingBricks() {
    Node holder("KingBricks");
    for (int i = 0; i < kKingBricks; ++i) {
        Node brick("King " + std::to_string(i));
        brick.Inactive().Position({0, 10 + 0.5f * static_cast<float>(i), 200});
        holder.Child(brick);
    }
    return holder;
}

// The type goes into the component and also decides the start state: buildings of type 1 are
// hidden, those of type 0 shown. BuildSceneJson passes the number of statues as the count for both
// containers, so building i and statue i exist together.
Node Backgrounds(const std::string& name, int type, int buildings) {
    Node container(name);
    container.Component("BGManager", {{"myType", type}});
    for (int i = 0; i < buildings; ++i) {
        Node building("Building " + std::to_string(i));
        if (type == 1) building.Inactive();
        container.Child(building);
    }
    return container;
}

Node Audio() {
    Node manager("AudioManager");
    // Each path here must match a child made by the two loops below.
    manager.Component("AudioManager", {{"getItem", "./GetItem"},
                                       {"deathAnt", "./DeathAnt"},
                                       {"goldMove", "./GoldMove"},
                                       {"goldDrop", "./GoldDrop"},
                                       {"mergeBaby", "./MergeBaby"},
                                       {"clearCheer", "./ClearCheer"}});
    // These four are parents with kPoolSources equal sources each, so one sound can overlap
    // itself. The two below carry their source directly on the named object.
    for (const char* pool : {"GetItem", "DeathAnt", "GoldMove", "GoldDrop"}) {
        Node parent(pool);
        for (int i = 0; i < kPoolSources; ++i) {
            Node source("Source " + std::to_string(i));
            source.Component("AudioSource", {{"clip", std::string("Sfx/") + pool}});
            parent.Child(source);
        }
        manager.Child(parent);
    }
    for (const char* single : {"MergeBaby", "ClearCheer"}) {
        Node source(single);
        source.Component("AudioSource", {{"clip", std::string("Sfx/") + single}});
        manager.Child(source);
    }
    return manager;
}

// Offsets count from the centre of a 1080 by 1920 canvas with y upwards, so an element at y 850 is
// 110 units below the top edge at the reference size.
Node Canvas() {
    Node canvas("Canvas");
    canvas.Component(
        "Canvas", {{"referenceResolution", json::array({1080, 1920})}, {"matchWidthOrHeight", 0}});
    // The paths are relative to the canvas, and renaming or moving an element below means changing
    // its entry here too. In both sprite pairs the first is for on and the second for off.
    canvas.Component(
        "UIManager",
        {{"babySet", "./BabyGauge"},
         {"goldSet", "./GoldGauge"},
         {"failImage", "./FailImage"},
         {"babyFill", "./BabyGauge/Fill"},
         {"goldFill", "./GoldGauge/Fill"},
         {"babyText", "./BabyGauge/Count"},
         {"goldText", "./GoldGauge/Percent"},
         {"levelText", "./LevelText"},
         {"nextBtn", "./NextBtn"},
         {"feverBtn", "./FeverBtn"},
         {"optionSet", "./OptionHolder/OptionSet"},
         {"hapticBtn", "./OptionHolder/OptionSet/HapticBtn"},
         {"soundBtn", "./OptionHolder/OptionSet/SoundBtn"},
         {"hapticSprite", json::array({names::kHapticOnSprite, names::kHapticOffSprite})},
         {"soundSprite", json::array({names::kSoundOnSprite, names::kSoundOffSprite})}});

    canvas.Child(UiImage("Title", {0, 500}, {800, 300}, {{"sprite", "UI/Title"}}));
    canvas.Child(UiImage("TitleLogo", {0, 250}, {400, 100}, {{"sprite", "UI/Logo"}}));
    canvas.Child(UiImage("Tutorial", {0, -500}, {600, 300}, {{"sprite", "UI/Tutorial"}}));
    canvas.Child(UiText("LevelText", {0, 850}, "Stage"));

    for (const char* gauge : {"BabyGauge", "GoldGauge"}) {
        // Compared as a std::string because == on two character pointers would compare addresses,
        // not text. The result picks the height, the label's name and its first text; "Count" and
        // "Percent" are the names the UIManager fields above use.
        const bool baby = std::string(gauge) == "BabyGauge";
        Node group = UiElement(gauge, {0, baby ? 750.0f : 650.0f}, {600, 80});
        group.Inactive();
        group.Child(UiImage("Fill", {0, 0}, {500, 40}, {{"fillAmount", 0}}));
        group.Child(UiText(baby ? "Count" : "Percent", {0, 0}, baby ? "0/30" : "0%"));
        group.Child(UiImage("Icon", {-280, 0}, {80, 80}));
        canvas.Child(group);
    }

    // One click has two bindings: NextStage on the hub, then OffBtn with the button's own path as
    // argument. The button starts hidden.
    Node next = UiButton(
        "NextBtn", {0, 450}, {300, 120},
        json::array(
            {Binding("onClick", "/EventManager", "EventManager", "NextStage"),
             Binding("onClick", paths::kCanvas, "UIManager", "OffBtn", paths::kNextButton)}));
    next.Inactive();
    canvas.Child(next);

    Node fever =
        UiButton("FeverBtn", {0, 300}, {240, 120},
                 json::array({Binding("onClick", "/FeverManager", "FeverManager", "FeverBtn")}));
    fever.Inactive();
    canvas.Child(fever);

    // Stays active from the start, unlike the next and fever buttons, since it is the way to open
    // the options panel.
    canvas.Child(
        UiButton("OptionBtn", {420, 880}, {100, 100},
                 json::array({Binding("onClick", paths::kCanvas, "UIManager", "OnOffOption")})));

    // The options panel is placed by its local position from the centre of a holder three
    // quarters up the screen: shown at (0, 0, 0); hidden at (0, 500, 0), slid 500 units up,
    // off the top edge, so its buttons can only be pressed once the panel is open.
    Node holder("OptionHolder");
    // At a canvas height of 1920 the holder's centre is at 1440. The hidden panel and the centres
    // of its buttons are then at 1940, 20 units past the top edge, so a click aimed at a button's
    // centre misses the screen until the panel slides down.
    holder.Component("RectTransform", {{"anchorMin", json::array({0.5, 0.75})},
                                       {"anchorMax", json::array({0.5, 0.75})},
                                       {"sizeDelta", json::array({600, 200})}});
    Node options("OptionSet");
    // The hidden offset is written twice, as the local position and as the anchored position. Keep
    // the two equal when changing it.
    options.Position({0, 500, 0})
        .Component("RectTransform", {{"anchoredPosition", json::array({0, 500})},
                                     {"sizeDelta", json::array({600, 200})}});
    options.Child(
        UiButton("HapticBtn", {-150, 0}, {120, 120},
                 json::array({Binding("onClick", paths::kCanvas, "UIManager", "OnOffHaptic")}),
                 names::kHapticOnSprite));
    options.Child(
        UiButton("SoundBtn", {150, 0}, {120, 120},
                 json::array({Binding("onClick", paths::kCanvas, "UIManager", "OnOffSound")}),
                 names::kSoundOnSprite));
    holder.Child(options);
    canvas.Child(holder);

    // Anchors from 0 to 1 with a zero size difference stretch this image over the whole canvas. It
    // is active from the start with alpha 0, so it must not take the pointer, or it could cover
    // the buttons.
    Node fail("FailImage");
    fail.Component("RectTransform", {{"anchorMin", json::array({0, 0})},
                                     {"anchorMax", json::array({1, 1})},
                                     {"sizeDelta", json::array({0, 0})}})
        .Component("Image", {{"color", json::array({0, 0, 0, 0})}, {"raycastTarget", false}});
    canvas.Child(fail);
    return canvas;
}

Node ColourThemes() {
    json main = json::array(), mainEm = json::array(), plane = json::array(),
         planeEm = json::array(), side = json::array(), sideEm = json::array(), fog = json::array(),
         skies = json::array();
    // Builds parallel lists in which index k belongs to theme k. Each list must get exactly one
    // entry per pass, or the colours and skies of different themes would mix.
    for (int k = 0; k < 3; ++k) {
        const Theme t = ThemeColours(k);
        main.push_back(Colour(t.main));
        mainEm.push_back(Colour(t.mainEmission));
        plane.push_back(Colour(t.plane));
        planeEm.push_back(Colour(t.planeEmission));
        side.push_back(Colour(t.side));
        sideEm.push_back(Colour(t.sideEmission));
        fog.push_back(Colour(t.fog));
        skies.push_back(names::SkyMaterial(k));
    }
    // The materials are listed as main, plane, side, the same order as the colour fields above
    // them.
    Node n("ColorManager");
    n.Component(
        "ColorManager",
        {{"main", main},
         {"main_Emission", mainEm},
         {"plane", plane},
         {"plane_Emission", planeEm},
         {"side", side},
         {"side_Emission", sideEm},
         {"fogCol", fog},
         {"skyMats", skies},
         {"mats", json::array({names::kMainMaterial, names::kPlaneMaterial, names::kSideMaterial})},
         {"mainCam", paths::kMainCamera}});
    return n;
}

}  // namespace

// Fills rows of four behind the player, alternating right and left from the inner columns
// outwards. Index 5 gives column 5 % 4 = 1, x -0.3, and row 5 / 4 = 1, z -0.35 - 0.12 = -0.47. The
// index must not be negative, or the column lookup leaves the table.
engine::Vec3 FollowerSlot(int index) {
    static constexpr float kColumns[4] = {0.3f, -0.3f, 0.45f, -0.45f};
    return {kColumns[index % 4], 0, -0.35f - 0.12f * static_cast<float>(index / 4)};
}

// Made-up colours chosen to be told apart: each role has its own base, and the theme number is
// added to one channel. Theme 2 has main (12, 0, 0) and fog (72, 70, 70). RunScene's AppliedTheme
// identifies a theme by its main colour, so these must stay distinct. The values are matched to
// the members of Theme by position.
Theme ThemeColours(int theme) {
    const auto k = static_cast<uint8_t>(theme);
    return {{static_cast<uint8_t>(10 + k), 0, 0, 255},  {static_cast<uint8_t>(20 + k), 0, 0, 255},
            {0, static_cast<uint8_t>(30 + k), 0, 255},  {0, static_cast<uint8_t>(40 + k), 0, 255},
            {0, 0, static_cast<uint8_t>(50 + k), 255},  {0, 0, static_cast<uint8_t>(60 + k), 255},
            {static_cast<uint8_t>(70 + k), 70, 70, 255}};
}

// Places item i at z0 + spacing * i: a count of 3 from 10 with spacing 2 gives 10, 12 and 14. The
// items go behind those already in the group and are numbered on from them. A count of zero or
// less adds nothing.
SceneOptions& SceneOptions::AddLine(int layout, int group, const std::string& tag, int count,
                                    float z0, float spacing, float x) {
    for (int i = 0; i < count; ++i) {
        // Width and depth are not given, so they keep the defaults of RoadItem.
        AddFood(layout, group, {tag, x, z0 + spacing * static_cast<float>(i)});
    }
    return *this;
}

// Layout and group count from 0, and both are range-checked by at(), so a wrong index fails here
// and not later in the scene.
SceneOptions& SceneOptions::AddFood(int layout, int group, RoadItem item) {
    food.at(layout).groups.at(group).push_back(std::move(item));
    return *this;
}

// Takes z before x, while RoadItem holds x before z; mind the swap when passing bare numbers. The
// depth is fixed at 0.1, and only the width can be chosen.
SceneOptions& SceneOptions::AddObstacle(int layout, float z, float x, float width) {
    obstacles.at(layout).push_back({"Obstacle", x, z, width, 0.1f});
    return *this;
}

nlohmann::json BuildSceneJson(const SceneOptions& options) {
    json objects = json::array();
    // Copies the node's JSON into the list, so temporaries built in the call are fine. Nodes added
    // here become root objects, the ones that paths starting with "/" begin from.
    auto add = [&](const Node& n) { objects.push_back(n.Json()); };

    Node camera("Main Camera");
    camera.Position({0, 4, -8}).Component("Camera", {{"fieldOfView", 60}}).Component("CameraBrain");
    add(camera);
    add(Cameras());

    // The hub ends fever at every reset and next stage (scene data).
    Node hub("EventManager");
    hub.Component(
        "EventManager", json::object(), true,
        json::array({Binding("resetStage", "/FeverManager", "FeverManager", "OffFeverMode"),
                     Binding("nextStage", "/FeverManager", "FeverManager", "OffFeverMode")}));
    add(hub);
    add(Node("StageManager").Component("StageManager"));
    add(Node("LevelManager").Component("LevelManager", {{"road", "/Road"}}));
    add(Node("RemoteSetter").Component("RemoteSetter"));
    // Field keys are plain strings, so their spelling has to stay as it is here unless the
    // component's field names change with it.
    add(Node("TutorialManager")
            .Component("TutorialManager",
                       {{"tutorialImgae", paths::kTutorial},
                        {"plyaer", paths::kPlayer},
                        {"titleUI", json::array({paths::kTitle, paths::kTitleLogo})}}));
    // Names the material that the player's model, its fallen form and the brood also use.
    add(Node("FeverManager")
            .Component("FeverManager", {{"antMat", names::kAntMaterial},
                                        {"defaultCol1", Colour(kDefaultCol1)},
                                        {"defaultCol2", Colour(kDefaultCol2)},
                                        {"feverCol1", Colour(kFeverCol1)},
                                        {"feverCol2", Colour(kFeverCol2)},
                                        {"feverEffect", paths::kFeverEffect}}));
    add(ColourThemes());
    add(Node("DeathAntSpawner").Component("DeathAntSpawner", {{"antBlood", "/AntBloodTemplate"}}));
    add(Node("WorkerManager").Component("WorkerManager", {{"worker", "/WorkerTemplate"}}));
    add(Audio());
    add(Statues(options));
    add(KingBricks());
    add(Backgrounds("BGBack", 0, options.statues));
    add(Backgrounds("BGGold", 1, options.statues));
    add(FoodContainer(options));
    add(ObstacleContainer(options));

    add(Node("Road").Component("MeshRenderer",
                               {{"mesh", "Road"}, {"material", names::kRoadMaterial}}));
    add(Node("GreenPlane").Position({0, -0.5f, 0}).Scale({1.5f, 1, 3000}));
    // The walls stand at x -0.75 and 0.75, half of the 1.5 that GreenPlane is scaled to in x.
    // Change the three together.
    add(Node("SideWallL").Position({-0.75f, -0.3f, 749}));
    add(Node("SideWallR").Position({0.75f, -0.3f, 749}));
    add(Node("FirstPlane").Position({0, -0.6f, 0}));
    add(Node("SecondPlane").Position({0, -20, 0}));
    {
        Node stand("StatueStand");
        stand.Position({0, -400, 0})
            .Child(Node("Base"))
            .Child(Node("Steps"))
            .Child(Node("Top").Inactive());
        add(stand);
    }
    add(Node("ClearEffect").Inactive());
    add(Node("GrowthEffect").Inactive());
    add(Node("FeverEffect").Inactive());
    add(Player());

    // Templates, inactive so that their copies start hidden.
    add(Node("AntBloodTemplate").Inactive().Position({0, -0.45f, 0}));
    {
        Node worker("WorkerTemplate");
        Node rock("Rock");
        // The stones are active themselves but hidden through their inactive parent, so activating
        // "Rock" shows both at once.
        rock.Inactive().Child(Node("Stone 0")).Child(Node("Stone 1"));
        worker.Inactive().Component("AntWorker", {{"myRock", "./Rock"}}).Child(rock);
        add(worker);
    }
    add(Node("GoldEffectTemplate").Inactive());

    // The publisher's objects the run calls.
    add(Node("Publisher")
            .Component("AdsManager", {{"adLoadingOrder", "Inter_Reward_Banner"},
                                      {"delayPerAdType", options.adDelayPerType},
                                      {"adUnitIDs", "AdUnitIDs.asset"}})
            .Component("TimeInterstitialShower", {{"interval", options.interstitialInterval}}));
    add(Node("Analytics").Component("EventsManager").Component("PushManager"));

    add(Canvas());
    return json{{"objects", objects}};
}

namespace paths {

std::string Camera(int index) {
    return std::string(kCamSet) + "/Cam " + std::to_string(index);
}
std::string Follower(int index) {
    return std::string(kBabySet) + "/Baby " + std::to_string(index);
}
namespace {
// Adds 1 because the layouts are named from 1: layout 4 is found under "Stage 5".
std::string LayoutPath(const char* container, int layout) {
    return std::string(container) + "/Stage " + std::to_string(layout + 1);
}
}  // namespace

std::string FoodLayoutPath(int layout) {
    return LayoutPath(kFoodManager, layout);
}
// Only the layout number is shifted; groups and items keep counting from 0. FoodGroup(4, 1) ends
// in "/Stage 5/Group 1".
std::string FoodGroup(int layout, int group) {
    return FoodLayoutPath(layout) + "/Group " + std::to_string(group);
}
std::string FoodItem(int layout, int group, int index) {
    return FoodGroup(layout, group) + "/Item " + std::to_string(index);
}
std::string ObstacleLayoutPath(int layout) {
    return LayoutPath(kObstacleManager, layout);
}
std::string Obstacle(int layout, int index) {
    return ObstacleLayoutPath(layout) + "/Obstacle " + std::to_string(index);
}
// Valid for "GetItem", "DeathAnt", "GoldMove" and "GoldDrop", with an index below kPoolSources.
// The other two sounds have no "Source" children.
std::string PoolSource(const std::string& pool, int index) {
    return std::string(kAudioManager) + "/" + pool + "/Source " + std::to_string(index);
}

}  // namespace paths

namespace names {
// ColourThemes writes these names into the scene, so a material for each theme has to be known
// under exactly this name.
std::string SkyMaterial(int theme) {
    return "Sky" + std::to_string(theme);
}
}  // namespace names

}  // namespace game_test
