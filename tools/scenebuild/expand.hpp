#pragma once
// Turns the readable source of a scene into the engine's scene-file objects.
//
// A source object is written in the engine's own object notation (see
// engine/scene/scene_file.hpp). Wherever a list of objects is expected ("objects",
// "children"), an entry may instead be one of these:
//
//   {"include": "ui.json"}
//       the object (a file {"object": {...}}) or objects ({"objects": [...]}) of another file.
//   {"template": "templates/food_man.json", "with": {"gold": 3}, "name": "...", "transform": {...}}
//       one copy of a template file {"params": {"gold": 1}, "object": {...}}. "with" sets its
//       parameters (a parameter whose default is null must be set); "name", "id", "active",
//       "tag", "layer" and the entries of "transform" replace the template's own.
//   {"repeat": 10, "object": {...}}
//       that many copies of one entry; the copy's index is the parameter "i" (0 first).
//   {"rows": [["baby", -0.16, -0.2], ...]}
//       one template copy per row: the first value names a kind of the kinds table, the others
//       are its columns. ["line", KIND, COUNT, X0, Z0, X1, Z1, more columns...] spreads COUNT
//       copies evenly from (X0, Z0) to (X1, Z1).
//   {"generate": "food-layouts" | "obstacle-layouts" | "statues" | "king-bricks"}
//       the children built from the layout and statue files named by the main file.
//
// Inside a template (or a repeat), a text value "$name" is replaced by the parameter's value,
// "$(x / s + 1)" by the number the expression gives (see expression.hpp), and "{name}" inside
// any other text by the parameter written out ("Food {n}"). "$$" and "{{" stand for a plain
// "$" and "{".
//
// Row parameters: the kind's columns, its "with" values, "n" (the copy's number among rows of
// that kind in the list, from 1), and in a layout "s" (the section's scale) with "z" counted
// from the start of the road rather than of the section.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/scenebuild/source_files.hpp"

namespace scenebuild {

// One object of the built scene: its engine notation without "children", its children, and
// the source it came from ("content/source/game/layouts/layout_03.json: level2 row 5 [...]").
struct Node {
    nlohmann::json object;
    std::vector<Node> children;
    std::string origin;

    nlohmann::json ToJson() const;
};

// The objects in `nodes` and below them.
size_t CountNodes(const std::vector<Node>& nodes);

// A kind of row: which template a row makes and what its values mean.
struct Kind {
    struct Column {
        std::string name;
        std::optional<nlohmann::json> fallback;  // present for "name=default" columns
    };

    std::string name;
    std::filesystem::path templateFile;
    std::vector<Column> columns;
    nlohmann::json with = nlohmann::json::object();
    std::string namePattern;  // empty: the kind's name and the number
    std::string layout;       // "food", "obstacle" or empty (not a layout item)
    bool scaled = true;       // the copy's scale is multiplied by the section's scale
    std::string origin;
};

// A stretch of the road: the rows of a layout's section are placed from `start`, and its
// items are made `scale` times their template's size.
struct Section {
    std::string key;  // "level1", "level2", "level3"
    int level = 1;
    double start = 0;
    double end = 0;
    double scale = 1;
};

struct GameSource {
    std::filesystem::path mainFile;
    std::array<Section, 3> sections;
    std::map<std::string, Kind> kinds;
    std::vector<std::filesystem::path> layoutFiles;
    nlohmann::json foodGroups;  // the three group objects of every food layout
    std::filesystem::path brickTemplate;
    std::vector<std::filesystem::path> statueFiles;
    std::filesystem::path kingBricksFile;
    nlohmann::json objects;  // the main file's root entries
    // The main file's "materials", without comments: the scene file's list as it is written
    // out (the engine's loader checks the entries).
    nlohmann::json materials = nlohmann::json::array();
    // The main file's "renderSettings", without its comment (null when it has none); the
    // engine checks its values when it loads the scene.
    nlohmann::json renderSettings;
};

// Reads the main file and what it names (kinds, the lists of layouts and statues). Problems
// are recorded; returns false when the scene cannot be built from what was read.
bool ReadGameSource(SourceFiles& files, Problems& problems, const std::filesystem::path& mainFile,
                    GameSource& out);

class Expander {
  public:
    // The most objects the sources may expand to. The shipped game scene has about 7,600;
    // a source past this is taken for a runaway repeat, and stopped before it eats the
    // machine's memory.
    static constexpr size_t kMaxObjects = 25000;

    Expander(SourceFiles& files, Problems& problems, const GameSource& game);

    // The scene's root objects.
    std::vector<Node> ExpandRoots();

  private:
    struct Context {
        std::filesystem::path file;
        std::string via;  // " (in ...)" for objects of a template, naming the copy
        nlohmann::json params = nlohmann::json::object();
    };
    struct LayoutParts {
        std::array<std::vector<Node>, 3> foodGroups;
        std::vector<Node> obstacles;
        std::string origin;
        // Whether a container has taken the items already (the next one gets a copy).
        std::array<bool, 3> foodTaken{};
        bool obstaclesTaken = false;
    };

    void ExpandList(const nlohmann::json& list, const Context& ctx, const std::string& where,
                    std::vector<Node>& out);
    void ExpandEntry(const nlohmann::json& entry, const Context& ctx, const std::string& where,
                     std::vector<Node>& out);
    Node PlainObject(const nlohmann::json& entry, const Context& ctx, const std::string& where);
    void Include(const nlohmann::json& entry, const Context& ctx, const std::string& where,
                 std::vector<Node>& out);
    Node TemplateEntry(const nlohmann::json& entry, const Context& ctx, const std::string& where);
    Node TemplateCopy(const std::filesystem::path& file, const nlohmann::json& with,
                      const Context& ctx, const std::string& where);
    void Repeat(const nlohmann::json& entry, const Context& ctx, const std::string& where,
                std::vector<Node>& out);
    // `numbers` carries the copies' numbers per kind across several lists (the sections of
    // one layout), so that names stay unique within the layout.
    void Rows(const nlohmann::json& rows, const Context& ctx, const std::string& where,
              const Section* section, const std::function<void(const Kind&, Node)>& sink,
              std::map<std::string, int>* numbers = nullptr);
    Node RowCopy(const Kind& kind, const nlohmann::json& values, const Context& ctx,
                 const std::string& item, const Section* section, int number);
    void Generate(const nlohmann::json& entry, std::vector<Node>& out);

    // Generated children (layouts.cpp, statues.cpp).
    std::vector<LayoutParts>& Layouts();
    std::vector<Node> TakeLayoutItems(const std::vector<Node>& items, bool& taken,
                                      const std::string& origin);
    void FoodLayouts(std::vector<Node>& out);
    void ObstacleLayouts(std::vector<Node>& out);
    void Statues(std::vector<Node>& out);
    void KingBricks(std::vector<Node>& out);
    std::vector<Node> BrickShape(const nlohmann::json& shape, const std::filesystem::path& file,
                                 const std::string& what, std::array<double, 3> brick,
                                 double baseLayer, const std::string& idPattern);

    nlohmann::json Substitute(const nlohmann::json& value, const Context& ctx) const;
    std::string Interpolate(const std::string& text, const Context& ctx) const;
    void Fail(const Context& ctx, const std::string& where, const std::string& what);
    // Runs `body`, the reading of one entry: a problem in the sources is recorded against
    // `where` in `ctx.file` (a file that cannot be parsed, against itself), and the entry is
    // left out.
    void Guard(const Context& ctx, const std::string& where, const std::function<void()>& body);
    // Counts objects about to be made; past kMaxObjects ends the expansion.
    void CountObjects(size_t count, const std::string& origin);

    SourceFiles& files_;
    Problems& problems_;
    const GameSource& game_;
    std::optional<std::vector<LayoutParts>> layouts_;
    int depth_ = 0;
    size_t made_ = 0;               // objects made so far
    std::vector<int64_t> repeats_;  // the counts of the repeats being expanded, outermost first
};

// Compact text of a JSON value for messages: ["walker",12,40].
std::string Brief(const nlohmann::json& value);

}  // namespace scenebuild
