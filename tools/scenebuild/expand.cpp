/*
 * Turns the JSON sources of the game scene into a tree of nodes. ReadGameSource fills a GameSource
 * with the kinds, sections, file paths and object list, which an Expander then walks from
 * ExpandRoots. ExpandEntry picks a method by the form of the entry, and those methods come back to
 * it for nested entries. A Context carries the current file, the parameters in force and the chain
 * of template copies downwards, while the object count and nesting depth are shared by the whole
 * walk. Errors are thrown and caught near the item at fault, so one run can report many problems.
 */
#include "tools/scenebuild/expand.hpp"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <functional>
#include <set>
#include <utility>

#include "game/stage/food_manager.hpp"
#include "tools/scenebuild/expression.hpp"

namespace scenebuild {
namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Thrown when the problem has been recorded already (inside a template, say): the entry is
// skipped without a second message.
struct AlreadyReported {};

// Ends the whole expansion once the sources make more objects than a scene may hold: no
// entry catches it, so a runaway repeat stops at the first object too many.
struct TooManyObjects {
    std::string origin;  // "file: item" of the object that would be one too many
};

// Includes and templates within each other this deep are taken for a loop.
constexpr int kMaxDepth = 32;
// Limits a single repeat and a single line row. Nested repeats multiply, so two of 1000 ask for
// 1,000,000 objects; that total is held down by CountObjects, not by this limit.
constexpr int kMaxRepeat = 1000;

// The keys PlainObject accepts. The forms with "include", "template", "repeat", "rows" or
// "generate" are told apart in ExpandEntry before this set is used.
const std::set<std::string> kObjectKeys = {"name",   "id",        "tag",        "layer",
                                           "active", "transform", "components", "children"};
// What a template copy may override on the object it gets. Components and children are left out,
// so a copy can vary them only through the template's parameters.
const std::set<std::string> kOverrideKeys = {"name", "id", "active", "tag", "layer", "transform"};

// Extends the path shown in problem messages: "objects[3]" and "children" give
// "objects[3].children", and an empty path gives just the key.
std::string Key(const std::string& where, const std::string& key) {
    return where.empty() ? key : where + "." + key;
}

std::string Index(const std::string& where, size_t i) {
    return where + "[" + std::to_string(i) + "]";
}

// "comment" is allowed everywhere: JSON has no comments of its own.
void OnlyKeys(const json& object, const std::set<std::string>& allowed, const std::string& what) {
    // Stops at the first unknown key, so a second one shows up only after the first is corrected.
    // The set is ordered, which makes the accepted keys in the message alphabetical.
    for (const auto& [key, value] : object.items()) {
        if (key != "comment" && !allowed.contains(key)) {
            std::string list;
            for (const std::string& k : allowed) list += (list.empty() ? "\"" : ", \"") + k + "\"";
            throw SourceError(what + " has no key \"" + key + "\" (it takes " + list + ")");
        }
    }
}

// Like List and Object below, this returns a reference into the value it was given, so that JSON
// must outlive the result.
const std::string& Text(const json& value, const std::string& what) {
    if (!value.is_string()) throw SourceError(what + " must be a text, got " + Brief(value));
    return value.get_ref<const std::string&>();
}

double Number(const json& value, const std::string& what) {
    if (!value.is_number()) throw SourceError(what + " must be a number, got " + Brief(value));
    return value.get<double>();
}

const json& List(const json& value, const std::string& what) {
    if (!value.is_array()) throw SourceError(what + " must be a list, got " + Brief(value));
    return value;
}

const json& Object(const json& value, const std::string& what) {
    if (!value.is_object()) throw SourceError(what + " must be an object, got " + Brief(value));
    return value;
}

// Whole numbers become JSON integers: 3.0 is stored as 3, while 2.5 stays a double. Repeat relies
// on this, because it accepts only an integer and its count may come from an expression. Below
// 9.0e15 a whole double is exact and fits int64_t; larger ones stay doubles.
json NumberJson(double v) {
    if (std::floor(v) == v && std::fabs(v) < 9.0e15) return json(static_cast<int64_t>(v));
    return json(v);
}

// The text counterpart of NumberJson, for names and messages. Fractions keep six significant
// digits, so 1234.5678 becomes "1234.57"; use it for display and not for values that are read
// back.
std::string FormatNumber(double v) {
    if (std::floor(v) == v && std::fabs(v) < 9.0e15) return std::to_string(static_cast<int64_t>(v));
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.6g", v);
    return buffer;
}

// Accepts letters, digits and underscores with no digit in front; an empty text fails. The casts
// to unsigned char matter because the character functions are undefined for negative char values.
bool IsIdentifier(std::string_view s) {
    if (s.empty() || std::isdigit(static_cast<unsigned char>(s.front()))) return false;
    for (char c : s) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
    }
    return true;
}

}  // namespace

// Keeps a quoted value short enough for one message line: a dump longer than 120 bytes is cut to
// 117 and "..." brings it back to 120.
std::string Brief(const json& value) {
    std::string text = value.dump();
    constexpr size_t kMax = 120;
    if (text.size() > kMax) text = text.substr(0, kMax - 3) + "...";
    return text;
}

// Counts the nodes and all their descendants, so one object with two childless children counts as
// 3. TakeLayoutItems uses it to charge for a second copy of a whole list.
size_t CountNodes(const std::vector<Node>& nodes) {
    size_t n = 0;
    for (const Node& node : nodes) n += 1 + CountNodes(node.children);
    return n;
}

// Children live beside the object's JSON and are joined to it only here. A node without children
// gets no "children" key at all.
json Node::ToJson() const {
    json out = object;
    if (!children.empty()) {
        json list = json::array();
        for (const Node& child : children) list.push_back(child.ToJson());
        out["children"] = std::move(list);
    }
    return out;
}

// ---- the main file ----------------------------------------------------------------------

namespace {

// Checks one entry of the kinds table and throws at its first problem. It resolves the template's
// path but does not read the template, so a mismatch between columns and parameters appears only
// when a row is expanded in RowCopy.
Kind ReadKind(const std::string& name, const json& entry, SourceFiles& files,
              const fs::path& file) {
    const std::string what = "kind \"" + name + "\"";
    Object(entry, what);
    OnlyKeys(entry, {"template", "columns", "with", "name", "layout", "scaled"}, what);
    Kind kind;
    kind.name = name;
    kind.origin = files.Display(file) + ": kinds." + name;
    const json* templateRef = entry.contains("template") ? &entry.at("template") : nullptr;
    if (!templateRef) throw SourceError(what + " has no \"template\"");
    kind.templateFile = files.Resolve(Text(*templateRef, what + ".template"), file);
    if (!entry.contains("columns")) throw SourceError(what + " has no \"columns\"");
    bool optionalSeen = false;
    for (const json& column : List(entry.at("columns"), what + ".columns")) {
        const std::string& text = Text(column, what + ".columns[...]");
        Kind::Column c;
        // Without "=", find gives npos and substr then takes the whole text, so "x" is a required
        // column named x. "y=0" is split into the name y and the default 0.
        const size_t eq = text.find('=');
        c.name = text.substr(0, eq);
        if (!IsIdentifier(c.name)) {
            throw SourceError(what + ": column \"" + text + "\" must be a name, or name=default");
        }
        if (eq != std::string::npos) {
            // Parsing with exceptions off lets a default be any JSON value or a bare word:
            // "size=0.5" gives the number 0.5, while "mesh=rock" is not JSON and falls back to the
            // text "rock".
            json fallback = json::parse(text.substr(eq + 1), nullptr, false);
            if (fallback.is_discarded()) fallback = text.substr(eq + 1);
            c.fallback = std::move(fallback);
            optionalSeen = true;
        } else if (optionalSeen) {
            // Row values are matched to columns by position, so only trailing columns can be left
            // out. RowCopy depends on this order when it reads the default of a missing value.
            throw SourceError(what + ": column \"" + text +
                              "\" has no default but follows one that has");
        }
        kind.columns.push_back(std::move(c));
    }
    if (entry.contains("with")) kind.with = Object(entry.at("with"), what + ".with");
    if (entry.contains("name")) kind.namePattern = Text(entry.at("name"), what + ".name");
    if (entry.contains("layout")) {
        kind.layout = Text(entry.at("layout"), what + ".layout");
        if (kind.layout != "food" && kind.layout != "obstacle") {
            throw SourceError(what + ".layout must be \"food\" or \"obstacle\", got \"" +
                              kind.layout + "\"");
        }
    }
    if (entry.contains("scaled")) {
        if (!entry.at("scaled").is_boolean())
            throw SourceError(what + ".scaled must be true or false");
        kind.scaled = entry.at("scaled").get<bool>();
    }
    return kind;
}

}  // namespace

// Each part of the main file is read in its own record call, so a fault in one does not hide
// faults in the others. The result is true only if no problem was added; after false, parts of the
// output may be unfilled or only partly filled.
bool ReadGameSource(SourceFiles& files, Problems& problems, const fs::path& mainFile,
                    GameSource& out) {
    // Problems recorded before this call must not make it fail, so the count is compared with its
    // starting value and not with zero.
    const size_t before = problems.Count();
    std::string mainName = mainFile.generic_string();
    fs::path main;
    try {
        main = files.Resolve(mainName, files.Root());
    } catch (const SourceError& e) {
        problems.Add(files.Root().filename().string(), "the main scene source", e.what());
        return false;
    }
    out.mainFile = main;
    const std::string display = files.Display(main);
    // Runs one part and turns a thrown error into a problem of the main file. What the part had
    // already stored in the output stays there.
    auto record = [&](const std::string& item, auto&& body) {
        try {
            body();
        } catch (const SourceError& e) {
            problems.Add(display, item, e);
        } catch (const json::exception& e) {
            problems.Add(display, item, e.what());
        }
    };

    const json* doc = nullptr;
    record("", [&] {
        doc = &files.Read(main);
        Object(*doc, "the main file");
        OnlyKeys(
            *doc,
            {"kinds", "sections", "layouts", "statues", "materials", "renderSettings", "objects"},
            "the main file");
    });
    // The pointer stays null if reading failed, and a document that is not an object cannot be
    // searched for keys. An unknown key alone does not stop here: it has been recorded and the
    // parts below are still checked.
    if (!doc || !doc->is_object()) return false;

    record("kinds", [&] {
        if (!doc->contains("kinds")) throw SourceError("the main file names no kinds file");
        const fs::path kindsFile = files.Resolve(Text(doc->at("kinds"), "kinds"), main);
        const json& kinds = files.Read(kindsFile);
        Object(kinds, "the kinds file");
        OnlyKeys(kinds, {"kinds"}, "the kinds file");
        if (!kinds.contains("kinds"))
            throw SourceError(files.Display(kindsFile) + " has no \"kinds\"");
        for (const auto& [name, entry] : Object(kinds.at("kinds"), "kinds").items()) {
            // The inner try keeps a faulty kind from ending the loop, and it names the kinds file,
            // where the outer record would name the main file.
            try {
                out.kinds.emplace(name, ReadKind(name, entry, files, kindsFile));
            } catch (const SourceError& e) {
                problems.Add(files.Display(kindsFile), "kinds." + name, e);
            }
        }
    });

    record("sections", [&] {
        if (!doc->contains("sections")) throw SourceError("the main file has no \"sections\"");
        const json& sections = Object(doc->at("sections"), "sections");
        OnlyKeys(sections, {"level1", "level2", "level3"}, "sections");
        // Sections are checked in level order because each is compared with the one before it. The
        // first fault ends the loop, so later sections are then left unread.
        for (int i = 0; i < 3; ++i) {
            Section& s = out.sections[size_t(i)];
            s.key = "level" + std::to_string(i + 1);
            s.level = i + 1;
            if (!sections.contains(s.key)) throw SourceError("sections has no \"" + s.key + "\"");
            const json& entry = Object(sections.at(s.key), "sections." + s.key);
            OnlyKeys(entry, {"start", "end", "scale"}, "sections." + s.key);
            for (const char* key : {"start", "end", "scale"}) {
                if (!entry.contains(key)) {
                    throw SourceError("sections." + s.key + " has no \"" + key + "\"");
                }
            }
            s.start = Number(entry.at("start"), "sections." + s.key + ".start");
            s.end = Number(entry.at("end"), "sections." + s.key + ".end");
            s.scale = Number(entry.at("scale"), "sections." + s.key + ".scale");
            if (!(s.end > s.start))
                throw SourceError("sections." + s.key + " ends before it starts");
            if (!(s.scale > 0)) throw SourceError("sections." + s.key + ".scale must be above 0");
            // Touching sections are allowed and gaps too, but no overlap: if level1 ends at 100,
            // level2 may start at 100 or 120 but not at 99.
            if (i > 0 && s.start < out.sections[size_t(i - 1)].end) {
                throw SourceError("sections." + s.key + " starts before " +
                                  out.sections[size_t(i - 1)].key + " ends");
            }
        }
    });

    record("layouts", [&] {
        if (!doc->contains("layouts")) throw SourceError("the main file has no \"layouts\"");
        const json& layouts = Object(doc->at("layouts"), "layouts");
        OnlyKeys(layouts, {"files", "foodGroups"}, "layouts");
        if (!layouts.contains("files")) throw SourceError("layouts has no \"files\"");
        if (!layouts.contains("foodGroups")) throw SourceError("layouts has no \"foodGroups\"");
        const json& groups = List(layouts.at("foodGroups"), "layouts.foodGroups");
        // The groups pair with the three sections by position: FoodLayouts puts the food of
        // section level 1 in group 0, level 2 in group 1 and level 3 in group 2.
        if (groups.size() != 3) {
            throw SourceError(
                "layouts.foodGroups must hold the three groups of a food layout, "
                "it has " +
                std::to_string(groups.size()));
        }
        out.foodGroups = json::array();
        // Taken by copy because the comment is erased from it. These objects go into the scene
        // without passing through PlainObject, so neither its comment removal nor parameter
        // substitution happens to them later.
        for (json g : groups) {
            Object(g, "a food group");
            g.erase("comment");
            if (g.contains("children")) {
                throw SourceError("a food group gets its children from the layout files");
            }
            out.foodGroups.push_back(std::move(g));
        }
        const json& list = List(layouts.at("files"), "layouts.files");
        // The position in this list is the layout index, so the count must match exactly and
        // reordering the list changes which layout an index means.
        if (list.size() != size_t(FoodManager::kLayoutCount)) {
            throw SourceError(
                "layouts.files must list " + std::to_string(FoodManager::kLayoutCount) +
                " layouts, one per layout index 0 to 27, it lists " + std::to_string(list.size()));
        }
        for (size_t i = 0; i < list.size(); ++i) {
            // Tries each path on its own so that all bad ones are reported together. A bad path is
            // not stored and later ones move up, but the recorded problem makes the whole read
            // return false.
            try {
                out.layoutFiles.push_back(files.Resolve(Text(list[i], "a layout"), main));
            } catch (const SourceError& e) {
                problems.Add(display, Index("layouts.files", i), e);
            }
        }
    });

    record("statues", [&] {
        if (!doc->contains("statues")) throw SourceError("the main file has no \"statues\"");
        const json& statues = Object(doc->at("statues"), "statues");
        OnlyKeys(statues, {"brick", "files", "king"}, "statues");
        for (const char* key : {"brick", "files", "king"}) {
            if (!statues.contains(key))
                throw SourceError("statues has no \"" + std::string(key) + "\"");
        }
        out.brickTemplate = files.Resolve(Text(statues.at("brick"), "statues.brick"), main);
        out.kingBricksFile = files.Resolve(Text(statues.at("king"), "statues.king"), main);
        const json& list = List(statues.at("files"), "statues.files");
        // The order matters here as well: Statues puts the position in this list into the statue's
        // name, counting from 0.
        for (size_t i = 0; i < list.size(); ++i) {
            try {
                out.statueFiles.push_back(files.Resolve(Text(list[i], "a statue"), main));
            } catch (const SourceError& e) {
                problems.Add(display, Index("statues.files", i), e);
            }
        }
    });

    record("materials", [&] {
        // Materials and render settings may be left out without a problem, unlike kinds, sections,
        // layouts, statues and objects.
        if (!doc->contains("materials")) return;
        for (json entry : List(doc->at("materials"), "materials")) {
            if (entry.is_object()) {
                entry.erase("comment");
                if (entry.contains("colors") && entry["colors"].is_object()) {
                    entry["colors"].erase("comment");
                }
            }
            out.materials.push_back(std::move(entry));
        }
    });

    record("renderSettings", [&] {
        if (!doc->contains("renderSettings")) return;
        // Copied without a check of its shape; only a top-level comment is removed, and only if it
        // is an object, since erasing by key is an error on other JSON types.
        out.renderSettings = doc->at("renderSettings");
        if (out.renderSettings.is_object()) out.renderSettings.erase("comment");
    });

    record("objects", [&] {
        if (!doc->contains("objects")) throw SourceError("the main file has no \"objects\"");
        // Only the list itself is checked here. Its entries are looked at when ExpandRoots walks
        // them.
        out.objects = List(doc->at("objects"), "objects");
    });
    return problems.Count() == before;
}

// ---- expansion --------------------------------------------------------------------------

Expander::Expander(SourceFiles& files, Problems& problems, const GameSource& game)
    : files_(files), problems_(problems), game_(game) {}

// Starts the walk with no parameters and an empty copy chain, so a "$name" directly in the main
// file fails unless a repeat around it supplies it. Ordinary problems leave the good entries in
// the result; passing the object limit returns an empty list.
std::vector<Node> Expander::ExpandRoots() {
    std::vector<Node> roots;
    Context ctx;
    ctx.file = game_.mainFile;
    try {
        ExpandList(game_.objects, ctx, "objects", roots);
    } catch (const TooManyObjects& e) {
        std::string repeats;
        // The exception skipped the pop in Repeat, so repeats_ still holds the counts of the
        // repeats that were open, outermost first. A repeat of 200 within one of 1000 reads "1000
        // x 200".
        for (int64_t count : repeats_)
            repeats += (repeats.empty() ? "" : " x ") + std::to_string(count);
        problems_.AddAt(e.origin,
                        "the sources would make more than " + std::to_string(kMaxObjects) +
                            " objects here, the most a scene may have" +
                            (repeats.empty() ? "" : " (inside repeats of " + repeats + ")"));
        roots.clear();
    }
    return roots;
}

// Adds the copy chain to the item, so a problem inside a template names both the place in the
// template and the copy that led there.
void Expander::Fail(const Context& ctx, const std::string& where, const std::string& what) {
    problems_.Add(files_.Display(ctx.file), where + ctx.via, what);
}

// The boundary at which an error stops spreading: the body is abandoned, the problem recorded and
// the caller carries on with the next item. Nodes the body had already handed over stay.
// TooManyObjects is deliberately not caught, and a new catch-all here would defeat the object
// limit.
void Expander::Guard(const Context& ctx, const std::string& where,
                     const std::function<void()>& body) {
    try {
        body();
    } catch (const SourceError& e) {
        problems_.Add(files_.Display(ctx.file), where + ctx.via, e);
    } catch (const ExpressionError& e) {
        Fail(ctx, where, e.what());
    } catch (const json::exception& e) {
        Fail(ctx, where, e.what());
    } catch (const AlreadyReported&) {
    }
}

// Call this before making the objects, so the limit acts before memory is spent. Reaching
// kMaxObjects exactly is allowed; the count is left unchanged when it throws.
void Expander::CountObjects(size_t count, const std::string& origin) {
    if (made_ + count > kMaxObjects) throw TooManyObjects{origin};
    made_ += count;
}

// Reports a value that is not a list instead of throwing, so the object that owns the list is
// still made, without these children.
void Expander::ExpandList(const json& list, const Context& ctx, const std::string& where,
                          std::vector<Node>& out) {
    if (!list.is_array()) {
        Fail(ctx, where, "must be a list of objects, got " + Brief(list));
        return;
    }
    for (size_t i = 0; i < list.size(); ++i) ExpandEntry(list[i], ctx, Index(where, i), out);
}

void Expander::ExpandEntry(const json& entry, const Context& ctx, const std::string& where,
                           std::vector<Node>& out) {
    // Child lists and repeats also come through here, so plain objects nested in each other use up
    // depth along with includes and templates. Both ways out must undo the increment, or later
    // siblings would start with less depth to spare.
    if (++depth_ > kMaxDepth) {
        --depth_;
        Fail(ctx, where,
             "includes and templates nest more than " + std::to_string(kMaxDepth) +
                 " deep; one of them probably names itself");
        return;
    }
    Guard(ctx, where, [&] {
        Object(entry, "an entry of an object list");
        // The first matching key decides the form and the chosen method then refuses foreign keys.
        // An entry with both "include" and "template" is therefore taken as an include and fails
        // on "template", instead of one key being silently ignored.
        if (entry.contains("include")) {
            Include(entry, ctx, where, out);
        } else if (entry.contains("template")) {
            out.push_back(TemplateEntry(entry, ctx, where));
        } else if (entry.contains("repeat")) {
            Repeat(entry, ctx, where, out);
        } else if (entry.contains("rows")) {
            OnlyKeys(entry, {"rows"}, "a rows entry");
            // With no section, z is used as written and the scale is 1. Passing no shared counters
            // makes each rows entry number its copies from 1.
            Rows(entry.at("rows"), ctx, Key(where, "rows"), nullptr,
                 [&](const Kind&, Node node) { out.push_back(std::move(node)); });
        } else if (entry.contains("generate")) {
            Generate(entry, out);
        } else {
            out.push_back(PlainObject(entry, ctx, where));
        }
    });
    // Reached after ordinary errors too, because Guard has caught them by then.
    --depth_;
}

Node Expander::PlainObject(const json& entry, const Context& ctx, const std::string& where) {
    OnlyKeys(entry, kObjectKeys, "an object");
    // Counted before the children are expanded, so a parent is charged before anything below it.
    // Copies made from templates pass through here as well and must not be counted a second time
    // by their callers.
    CountObjects(1, files_.Display(ctx.file) + ": " + where + ctx.via);
    Node node;
    node.object = json::object();
    for (const auto& [key, value] : entry.items()) {
        // Children are not substituted with the rest: they are entries with forms of their own,
        // and an inner repeat supplies its "i" only when it is expanded. Substituting them here
        // would fail on a parameter that does not exist yet.
        if (key == "children" || key == "comment") continue;
        node.object[key] = Substitute(value, ctx);
    }
    // Comments may sit on components and bindings too; the scene file has no place for them.
    if (node.object.contains("components") && node.object["components"].is_array()) {
        for (json& component : node.object["components"]) {
            if (!component.is_object()) continue;
            component.erase("comment");
            if (component.contains("bindings") && component["bindings"].is_array()) {
                for (json& binding : component["bindings"]) {
                    if (binding.is_object()) binding.erase("comment");
                }
            }
        }
    }
    // Read from the substituted object so that the origin shows the final name. A missing name, or
    // one that is not a text, shows as "?".
    std::string name = node.object.contains("name") && node.object["name"].is_string()
                           ? node.object["name"].get<std::string>()
                           : std::string("?");
    node.origin = files_.Display(ctx.file) + ": " + where + " \"" + name + "\"" + ctx.via;
    if (entry.contains("children")) {
        // The same context goes down, so children can use the parameters of the template or repeat
        // they are written in.
        ExpandList(entry.at("children"), ctx, Key(where, "children"), node.children);
    }
    return node;
}

void Expander::Include(const json& entry, const Context& ctx, const std::string&,
                       std::vector<Node>& out) {
    OnlyKeys(entry, {"include"}, "an include");
    const fs::path file = files_.Resolve(Text(entry.at("include"), "include"), ctx.file);
    const json& doc = files_.Read(file);
    Object(doc, files_.Display(file));
    // The new context takes the copy chain but no parameters, so an included file cannot use "$i"
    // or a template's parameters from the place that includes it. Use a template where values must
    // be passed.
    Context inner;
    inner.file = file;
    inner.via = ctx.via;
    if (doc.contains("object") && doc.contains("objects")) {
        throw SourceError(files_.Display(file) + " has both \"object\" and \"objects\"");
    }
    if (doc.contains("object")) {
        OnlyKeys(doc, {"object"}, files_.Display(file));
        ExpandEntry(doc.at("object"), inner, "object", out);
    } else if (doc.contains("objects")) {
        OnlyKeys(doc, {"objects"}, files_.Display(file));
        // The objects are added to the list that holds the include, with no object around them;
        // one include can therefore add several siblings or none.
        ExpandList(doc.at("objects"), inner, "objects", out);
    } else {
        throw SourceError(files_.Display(file) + " holds no \"object\" or \"objects\" to include");
    }
}

Node Expander::TemplateEntry(const json& entry, const Context& ctx, const std::string& where) {
    std::set<std::string> allowed = kOverrideKeys;
    allowed.insert("template");
    allowed.insert("with");
    OnlyKeys(entry, allowed, "a template copy");
    const fs::path file = files_.Resolve(Text(entry.at("template"), "template"), ctx.file);
    json with = json::object();
    if (entry.contains("with")) {
        for (const auto& [key, value] : Object(entry.at("with"), "with").items()) {
            // Evaluated with the caller's parameters before the template is opened. This is how a
            // value such as "$i" gets into a template, which does not see its caller's parameters
            // otherwise.
            with[key] = Substitute(value, ctx);
        }
    }
    Node node = TemplateCopy(file, with, ctx, where);
    for (const auto& [key, value] : entry.items()) {
        if (key == "template" || key == "with" || key == "comment") continue;
        // Merged part by part, so a copy that sets only "position" keeps the template's rotation
        // and scale. Other keys replace the template's value whole.
        if (key == "transform") {
            json& transform = node.object["transform"];
            if (!transform.is_object()) transform = json::object();
            for (const auto& [part, v] : Object(value, "transform").items()) {
                transform[part] = Substitute(v, ctx);
            }
        } else {
            node.object[key] = Substitute(value, ctx);
        }
    }
    return node;
}

// Makes the object of a template with its own set of parameters: defaults from the file,
// overwritten by the caller's values. It throws on failure, and the caller's Guard decides how
// much is lost with it. TemplateEntry, RowCopy and BrickShape adjust the returned node afterwards.
Node Expander::TemplateCopy(const fs::path& file, const json& with, const Context& ctx,
                            const std::string& where) {
    const json& doc = files_.Read(file);
    const std::string display = files_.Display(file);
    Object(doc, display);
    OnlyKeys(doc, {"params", "object"}, display);
    if (!doc.contains("object")) throw SourceError(display + " has no \"object\"");

    // The template's parameters: its defaults, then what this copy sets.
    Context inner;
    inner.file = file;
    inner.via = " (in the copy at " + files_.Display(ctx.file) + ": " + where + ctx.via + ")";
    if (doc.contains("params")) inner.params = Object(doc.at("params"), display + " params");
    for (const auto& [key, value] : with.items()) {
        // Only declared parameters are accepted, so a misspelt name is reported and does not
        // quietly leave the default in force.
        if (!inner.params.contains(key)) {
            std::string names;
            for (const auto& [k, v] : inner.params.items())
                names += (names.empty() ? "" : ", ") + k;
            throw SourceError("the template " + display + " has no parameter \"" + key +
                              "\" (it has " + (names.empty() ? "none" : names) + ")");
        }
        inner.params[key] = value;
    }
    for (const auto& [key, value] : inner.params.items()) {
        // A null default marks a parameter the copy must set. With {"mesh": null, "size": 1} a
        // copy may omit size but not mesh, and passing null for either fails too.
        if (value.is_null()) {
            throw SourceError("the template " + display + " needs its parameter \"" + key +
                              "\" set");
        }
    }

    std::vector<Node> made;
    const size_t before = problems_.Count();
    ExpandEntry(doc.at("object"), inner, "object", made);
    // ExpandEntry reports errors and does not throw them, so an empty result with new problems
    // means the cause is already listed. If only a child failed, the object itself exists and the
    // copy goes on without that child.
    if (made.empty() && problems_.Count() > before) throw AlreadyReported{};
    // The template's object may be any entry form, so a repeat of 2 or an include of several
    // objects ends here, as does a repeat of 0, which makes none without a problem.
    if (made.size() != 1) {
        throw SourceError("the template " + display + " must make exactly one object, it made " +
                          std::to_string(made.size()));
    }
    Node node = std::move(made.front());
    // Points at the copy instead of the template, so later problems on this object lead to the
    // entry that placed it. Its children keep their origins in the template.
    node.origin = files_.Display(ctx.file) + ": " + where + ctx.via;
    return node;
}

void Expander::Repeat(const json& entry, const Context& ctx, const std::string& where,
                      std::vector<Node>& out) {
    OnlyKeys(entry, {"repeat", "object"}, "a repeat");
    // The count may be a parameter or an expression. Zero is valid and makes nothing.
    const json count = Substitute(entry.at("repeat"), ctx);
    if (!count.is_number_integer() || count.get<int64_t>() < 0 ||
        count.get<int64_t>() > kMaxRepeat) {
        throw SourceError("repeat wants a whole number from 0 to " + std::to_string(kMaxRepeat) +
                          ", got " + Brief(count));
    }
    if (!entry.contains("object")) throw SourceError("a repeat has no \"object\" to repeat");
    // Only the object cap ends a repeat early, and it ends the whole expansion: the counts
    // are left for its message.
    repeats_.push_back(count.get<int64_t>());
    for (int64_t i = 0; i < count.get<int64_t>(); ++i) {
        // A fresh copy of the context for each round, so "i" hides that of an outer repeat only
        // inside this one. A repeat of 3 with the name "Rock {i}" gives "Rock 0", "Rock 1" and
        // "Rock 2".
        Context each = ctx;
        each.params["i"] = i;
        ExpandEntry(entry.at("object"), each, where + "#" + std::to_string(i), out);
    }
    repeats_.pop_back();
}

void Expander::Rows(const json& rows, const Context& ctx, const std::string& where,
                    const Section* section, const std::function<void(const Kind&, Node)>& sink,
                    std::map<std::string, int>* shared) {
    if (!rows.is_array()) {
        Fail(ctx, where, "must be a list of rows, got " + Brief(rows));
        return;
    }
    std::map<std::string, int> own;
    // Copies are numbered per kind. Layouts passes shared counters so that numbering runs on
    // through its three sections: after ten of a kind in level1, the first in level2 is number 11.
    std::map<std::string, int>& numbers = shared ? *shared : own;
    for (size_t r = 0; r < rows.size(); ++r) {
        const json& row = rows[r];
        const std::string item = Index(where, r) + " " + Brief(row);
        // One guard per row, so a bad row does not cost the others. The sink runs inside it too,
        // which lets a sink refuse a copy by throwing. If a line fails partway, the copies already
        // handed over remain.
        Guard(ctx, item, [&] {
            if (!row.is_array() || row.empty() || !row[0].is_string()) {
                throw SourceError("a row is a list that starts with the name of a kind");
            }
            const std::string& first = row[0].get_ref<const std::string&>();
            // This word is tested before the kinds table, so a kind called "line" could not be
            // reached by an ordinary row.
            if (first == "line") {
                if (row.size() < 7 || !row[1].is_string()) {
                    throw SourceError("a line row is [\"line\", KIND, COUNT, X0, Z0, X1, Z1, ...]");
                }
                const std::string& kindName = row[1].get_ref<const std::string&>();
                auto kind = game_.kinds.find(kindName);
                if (kind == game_.kinds.end())
                    throw SourceError("there is no kind \"" + kindName + "\"");
                const json& countValue = row[2];
                if (!countValue.is_number_integer() || countValue.get<int>() < 1 ||
                    countValue.get<int>() > kMaxRepeat) {
                    throw SourceError("the count of a line must be a whole number from 1 to " +
                                      std::to_string(kMaxRepeat));
                }
                const int count = countValue.get<int>();
                const double x0 = Number(row[3], "X0"), z0 = Number(row[4], "Z0");
                const double x1 = Number(row[5], "X1"), z1 = Number(row[6], "Z1");
                const std::vector<Kind::Column>& columns = kind->second.columns;
                // The values built below put x and z first, so the kind's columns must begin the
                // same way; otherwise the positions would land in other columns.
                if (columns.size() < 2 || columns[0].name != "x" || columns[1].name != "z") {
                    throw SourceError("kind \"" + kindName +
                                      "\" does not start with the columns x and z, so it cannot "
                                      "make a line");
                }
                for (int i = 0; i < count; ++i) {
                    // Both ends are included: 5 copies from x 0 to x 8 stand at 0, 2, 4, 6 and 8.
                    // A single copy stands at the start point, which also avoids dividing by zero.
                    const double t = count == 1 ? 0.0 : double(i) / double(count - 1);
                    json values = json::array({json(kindName), NumberJson(x0 + (x1 - x0) * t),
                                               NumberJson(z0 + (z1 - z0) * t)});
                    // Values after Z1 fill the columns from the third on and are the same for the
                    // whole line. ["line", "rock", 3, 0, 10, 4, 10, 0.5] acts like rock rows with
                    // 0, 10, 0.5, then 2, 10, 0.5, then 4, 10, 0.5.
                    for (size_t extra = 7; extra < row.size(); ++extra)
                        values.push_back(row[extra]);
                    const int n = ++numbers[kindName];
                    sink(kind->second, RowCopy(kind->second, values, ctx,
                                               item + " #" + std::to_string(i + 1), section, n));
                }
                return;
            }
            auto kind = game_.kinds.find(first);
            if (kind == game_.kinds.end()) {
                throw SourceError("there is no kind \"" + first + "\" in the kinds table");
            }
            const int n = ++numbers[first];
            sink(kind->second, RowCopy(kind->second, row, ctx, item, section, n));
        });
    }
}

Node Expander::RowCopy(const Kind& kind, const json& values, const Context& ctx,
                       const std::string& item, const Section* section, int number) {
    // The first value is the kind's name, hence the minus one here and the c + 1 below. With the
    // columns x, z and y=0 a row may give 2 or 3 values.
    const size_t given = values.size() - 1;
    size_t required = 0;
    for (const Kind::Column& c : kind.columns) required += c.fallback ? 0 : 1;
    if (given < required || given > kind.columns.size()) {
        std::string list;
        for (const Kind::Column& c : kind.columns) list += (list.empty() ? "" : ", ") + c.name;
        throw SourceError(
            "kind \"" + kind.name + "\" takes " + std::to_string(required) +
            (required == kind.columns.size() ? "" : " to " + std::to_string(kind.columns.size())) +
            " values (" + list + "), the row has " + std::to_string(given));
    }
    // The kind's fixed values come first, so a column of the same name replaces them. Row values
    // are used as written; they do not go through Substitute.
    json with = kind.with;
    for (size_t c = 0; c < kind.columns.size(); ++c) {
        const Kind::Column& column = kind.columns[c];
        // Reading the default needs no test: the count check above and the rule that defaults come
        // last mean a column beyond the row's end has one.
        with[column.name] = c + 1 < values.size() ? values[c + 1] : *column.fallback;
    }
    const double scale = section ? section->scale : 1.0;
    // In a layout z is measured from the start of its section, with both ends allowed. In a
    // section from 100 to 250, z 20 becomes 120 and z 150 becomes 250, but 151 is refused. The
    // shift comes before the template values are collected, so a template that declares z gets the
    // shifted one.
    if (section && with.contains("z")) {
        const double z = Number(with["z"], "z");
        if (z < 0 || z > section->end - section->start) {
            throw SourceError("z " + FormatNumber(z) + " is outside the " + section->key +
                              " section, which is " + FormatNumber(section->end - section->start) +
                              " long");
        }
        with["z"] = NumberJson(section->start + z);
    }

    // The template gets the row's values it declares; x, y, z and yaw place the copy and need
    // not be declared. "n" and "s" go to templates that declare them.
    const json& templateDoc = files_.Read(kind.templateFile);
    // A template without parameters counts as declaring none. Then only the placement values may
    // be given, and any other key is refused below, because it would have no effect.
    const json declared = templateDoc.is_object() && templateDoc.contains("params")
                              ? templateDoc.at("params")
                              : json::object();
    static const std::set<std::string> kPlacement = {"x", "y", "z", "yaw"};
    json templateWith = json::object();
    for (const auto& [key, value] : with.items()) {
        if (declared.contains(key)) {
            templateWith[key] = value;
        } else if (!kPlacement.contains(key)) {
            throw SourceError("kind \"" + kind.name + "\" gives \"" + key +
                              "\", but its template " + files_.Display(kind.templateFile) +
                              " has no such parameter");
        }
    }
    // Set last, so these win over a column or fixed value called "n" or "s". Outside a section "s"
    // is 1.
    if (declared.contains("n")) templateWith["n"] = number;
    if (declared.contains("s")) templateWith["s"] = NumberJson(scale);

    Node node = TemplateCopy(kind.templateFile, templateWith, ctx, item);
    json& object = node.object;
    // Placement: the row's x, y and z; the template keeps its rotation, its scale grows with
    // the section.
    json& transform = object["transform"];
    if (!transform.is_object()) transform = json::object();
    const double x = with.contains("x") ? Number(with["x"], "x") : 0.0;
    const double y = with.contains("y") ? Number(with["y"], "y") : 0.0;
    const double z = with.contains("z") ? Number(with["z"], "z") : 0.0;
    // Replaces the template's own position whole; a coordinate the row does not give is 0, not the
    // template's value.
    transform["position"] = json::array({NumberJson(x), NumberJson(y), NumberJson(z)});
    if (with.contains("yaw")) {
        json rotation =
            transform.contains("rotation") ? transform["rotation"] : json::array({0, 0, 0});
        // The yaw is added to the middle angle and the other two are kept: a template rotation of
        // [0, 90, 0] with yaw 45 gives [0, 135, 0].
        rotation[1] = NumberJson(Number(rotation[1], "rotation") + Number(with["yaw"], "yaw"));
        transform["rotation"] = rotation;
    }
    if (kind.scaled && scale != 1.0) {
        json s = transform.contains("scale") ? transform["scale"] : json::array({1, 1, 1});
        // Multiplies the template's scale, with [1, 1, 1] assumed when it has none: [1, 2, 1] in a
        // section of scale 1.5 becomes [1.5, 3, 1.5].
        for (size_t i = 0; i < 3; ++i) s[i] = NumberJson(Number(s[i], "scale") * scale);
        transform["scale"] = s;
    }
    Context nameCtx;
    nameCtx.file = ctx.file;
    // The name pattern can use every value of the row, including placement values the template
    // never sees, with z already shifted. Without a pattern, the fourth copy of kind "rock" is
    // called "rock 4". Either way the template's own name is replaced.
    nameCtx.params = with;
    nameCtx.params["n"] = number;
    object["name"] = kind.namePattern.empty() ? kind.name + " " + std::to_string(number)
                                              : Interpolate(kind.namePattern, nameCtx);
    node.origin = files_.Display(ctx.file) + ": " + item + ctx.via;
    return node;
}

void Expander::Generate(const json& entry, std::vector<Node>& out) {
    // Takes no context because the output comes from the GameSource alone; the place of the entry
    // decides only which list receives the objects.
    OnlyKeys(entry, {"generate"}, "a generate entry");
    const std::string& what = Text(entry.at("generate"), "generate");
    if (what == "food-layouts") {
        FoodLayouts(out);
    } else if (what == "obstacle-layouts") {
        ObstacleLayouts(out);
    } else if (what == "statues") {
        Statues(out);
    } else if (what == "king-bricks") {
        KingBricks(out);
    } else {
        throw SourceError("there is nothing called \"" + what +
                          "\" to generate (food-layouts, obstacle-layouts, statues and "
                          "king-bricks are)");
    }
}

// ---- parameters -------------------------------------------------------------------------

json Expander::Substitute(const json& value, const Context& ctx) const {
    // Lists and objects are rebuilt value by value; keys are left as they are. Texts are then
    // tested from the most specific prefix to the least, because "$$" and "$(" also start with
    // "$".
    if (value.is_array()) {
        json out = json::array();
        for (const json& v : value) out.push_back(Substitute(v, ctx));
        return out;
    }
    if (value.is_object()) {
        json out = json::object();
        for (const auto& [key, v] : value.items()) out[key] = Substitute(v, ctx);
        return out;
    }
    if (!value.is_string()) return value;
    const std::string& text = value.get_ref<const std::string&>();
    // Dropping one "$" leaves the plain text, so "$$5" gives "$5". Braces in it still work.
    if (text.starts_with("$$")) return Interpolate(text.substr(1), ctx);
    if (text.starts_with("$(")) {
        if (!text.ends_with(")")) throw SourceError("\"" + text + "\" must end with \")\"");
        // Drops the leading "$(" and the final ")": "$(i+1)" has 6 characters, so 3 are taken from
        // position 2, giving "i+1".
        const std::string expression = text.substr(2, text.size() - 3);
        return NumberJson(Evaluate(expression, [&](std::string_view name) -> std::optional<double> {
            const std::string key(name);
            if (!ctx.params.contains(key)) return std::nullopt;
            const json& v = ctx.params.at(key);
            if (v.is_number()) return v.get<double>();
            // Lets a true or false parameter take part in arithmetic as 1 or 0. A text or list is
            // an error, even if the text looks like a number.
            if (v.is_boolean()) return v.get<bool>() ? 1.0 : 0.0;
            throw ExpressionError("the parameter \"" + key + "\" is " + Brief(v) +
                                  ", not a number");
        }));
    }
    if (text.starts_with("$")) {
        const std::string name = text.substr(1);
        if (!IsIdentifier(name)) {
            throw SourceError(
                "\"" + text +
                "\" is neither \"$name\" nor \"$(expression)\" (write \"$$\" for a plain \"$\")");
        }
        if (!ctx.params.contains(name)) {
            throw SourceError("there is no parameter \"" + name + "\" here");
        }
        // Returns the parameter with its JSON type, so "$size" can stand for a number, a list or
        // an object, while "{size}" puts it into a text. The result is not substituted again.
        return ctx.params.at(name);
    }
    // A text with only "}" goes through as well, since "}}" must still shrink to "}".
    if (text.find('{') != std::string::npos || text.find('}') != std::string::npos) {
        return Interpolate(text, ctx);
    }
    return value;
}

// Replaces {name} in one pass, without looking into the inserted text again. With n set to 3,
// "Rock {n} {{x}}" becomes "Rock 3 {x}". A single "}" outside a name is kept, but a "{" that is
// never closed is an error.
std::string Expander::Interpolate(const std::string& text, const Context& ctx) const {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if ((c == '{' || c == '}') && i + 1 < text.size() && text[i + 1] == c) {
            out += c;
            ++i;
            continue;
        }
        if (c != '{') {
            out += c;
            continue;
        }
        const size_t close = text.find('}', i);
        if (close == std::string::npos)
            throw SourceError("\"" + text + "\" has a \"{\" without \"}\"");
        const std::string name = text.substr(i + 1, close - i - 1);
        if (!ctx.params.contains(name)) {
            throw SourceError("\"" + text + "\" names {" + name +
                              "}, but there is no parameter \"" + name + "\" here");
        }
        const json& v = ctx.params.at(name);
        // Texts go in without quotes and numbers in the short form; true, false, lists and objects
        // go in as JSON.
        out += v.is_number()   ? FormatNumber(v.get<double>())
               : v.is_string() ? v.get<std::string>()
                               : v.dump();
        i = close;
    }
    return out;
}

// ---- layouts ----------------------------------------------------------------------------

std::vector<Expander::LayoutParts>& Expander::Layouts() {
    // Both food and obstacle containers are built from the same files, so the result is kept after
    // the first call. Reading again would report the same problems twice and count the objects
    // again.
    if (layouts_) return *layouts_;
    layouts_.emplace();
    for (const fs::path& file : game_.layoutFiles) {
        LayoutParts parts;
        parts.origin = files_.Display(file);
        Context ctx;
        ctx.file = file;
        // Guards the whole layout: a missing section abandons the rest of that file, whereas a bad
        // row is caught inside Rows. The parts are stored after either, so there is still one
        // entry per layout file.
        Guard(ctx, "", [&] {
            const json& doc = Object(files_.Read(file), files_.Display(file));
            OnlyKeys(doc, {"name", "level1", "level2", "level3"}, "a layout");
            std::map<std::string, int> numbers;
            for (const Section& section : game_.sections) {
                if (!doc.contains(section.key)) {
                    throw SourceError("the layout has no \"" + section.key + "\" section");
                }
                Rows(
                    doc.at(section.key), ctx, section.key, &section,
                    [&](const Kind& kind, Node node) {
                        // Food is split by section into the three groups; obstacles of all
                        // sections share one list. This throw lands in the guard of the row, so
                        // the message names the row that used the kind.
                        if (kind.layout == "food") {
                            parts.foodGroups[size_t(section.level - 1)].push_back(std::move(node));
                        } else if (kind.layout == "obstacle") {
                            parts.obstacles.push_back(std::move(node));
                        } else {
                            throw SourceError(
                                "kind \"" + kind.name +
                                "\" is not a layout item: its kind has no \"layout\"");
                        }
                    },
                    &numbers);
            }
        });
        layouts_->push_back(std::move(parts));
    }
    return *layouts_;
}

std::vector<Node> Expander::TakeLayoutItems(const std::vector<Node>& items, bool& taken,
                                            const std::string& origin) {
    // The items were counted when they were made; a second container gets new objects.
    if (taken) CountObjects(CountNodes(items), origin);
    taken = true;
    // Returns a copy and leaves the kept items whole, so the same layouts can be generated more
    // than once.
    return items;
}

void Expander::FoodLayouts(std::vector<Node>& out) {
    std::vector<LayoutParts>& layouts = Layouts();
    for (size_t k = 0; k < layouts.size(); ++k) {
        LayoutParts& parts = layouts[k];
        Node layout;
        // The name comes from the position in the layout list, starting at "Stage 1", and not from
        // the layout file's own "name".
        layout.object = {{"name", "Stage " + std::to_string(k + 1)}, {"active", false}};
        layout.origin = parts.origin + ": the food layout";
        // Four objects are charged: the container and its three groups. The food inside was
        // charged when Layouts made it.
        CountObjects(4, layout.origin);
        for (size_t g = 0; g < 3; ++g) {
            Node group;
            group.object = game_.foodGroups[g];
            group.origin = parts.origin + ": food group " + std::to_string(g);
            group.children = TakeLayoutItems(parts.foodGroups[g], parts.foodTaken[g], group.origin);
            layout.children.push_back(std::move(group));
        }
        out.push_back(std::move(layout));
    }
}

void Expander::ObstacleLayouts(std::vector<Node>& out) {
    std::vector<LayoutParts>& layouts = Layouts();
    for (size_t k = 0; k < layouts.size(); ++k) {
        LayoutParts& parts = layouts[k];
        Node layout;
        layout.object = {{"name", "Stage " + std::to_string(k + 1)}, {"active", false}};
        layout.origin = parts.origin + ": the obstacle layout";
        // Only the container is new here, since obstacles hang directly below it without groups.
        CountObjects(1, layout.origin);
        layout.children = TakeLayoutItems(parts.obstacles, parts.obstaclesTaken, layout.origin);
        out.push_back(std::move(layout));
    }
}

// ---- statues ----------------------------------------------------------------------------

namespace {

// Reads a brick's size along x, y and z. Zero is refused as well, because the sizes also set the
// spacing and a zero would stack bricks on one spot.
std::array<double, 3> BrickSize(const json& value, const std::string& what) {
    const json& list = List(value, what);
    if (list.size() != 3) throw SourceError(what + " must be [x, y, z]");
    std::array<double, 3> size{};
    for (size_t i = 0; i < 3; ++i) {
        size[i] = Number(list[i], what);
        if (!(size[i] > 0)) throw SourceError(what + " must be above 0 on every axis");
    }
    return size;
}

}  // namespace

// Turns layers of text into bricks, the first layer lowest, with "#" for a brick. An error
// anywhere throws and drops the whole shape. As a result, a broken brick template is reported once
// per shape and not once per brick.
std::vector<Node> Expander::BrickShape(const json& shape, const fs::path& file,
                                       const std::string& what, std::array<double, 3> brick,
                                       double baseLayer, const std::string& idPattern) {
    std::vector<Node> bricks;
    Context ctx;
    ctx.file = file;
    const json& layers = List(shape.at("layers"), what + " layers");
    int number = 0;
    for (size_t l = 0; l < layers.size(); ++l) {
        const json& rows = List(layers[l], what + " layer " + std::to_string(l));
        size_t width = 0;
        // Columns are centred on the widest row of the layer, so shorter rows line up on the left
        // and need no padding at the end. Text also checks each row here, which is why the loop
        // below can take the strings directly.
        for (const json& row : rows) width = std::max(width, Text(row, "a row of bricks").size());
        const double height = double(rows.size());
        // Front row (the last one written) first, each row from left to right.
        for (size_t r = rows.size(); r-- > 0;) {
            const std::string& row = rows[r].get_ref<const std::string&>();
            for (size_t c = 0; c < row.size(); ++c) {
                // A gap still takes up its column but gets no number.
                if (row[c] == '.' || row[c] == ' ') continue;
                if (row[c] != '#') {
                    throw SourceError(what + " layer " + std::to_string(l) + " row " +
                                      std::to_string(r) + ": \"" + std::string(1, row[c]) +
                                      "\" is neither a brick \"#\" nor a gap \".\"");
                }
                // Each layer is centred on 0 in x and z. With a width of 3 and bricks 2 wide, the
                // columns are at -2, 0 and 2.
                const double x = (double(c) - (double(width) - 1) / 2) * brick[0];
                // The height is that of the brick's centre. With base layer 2 and bricks 0.5 high,
                // the first layer is at 2 * 0.5 + 0.25 = 1.25.
                const double y = (baseLayer + double(l)) * brick[1] + brick[1] / 2;
                // The last written row gets the lowest z: two rows of bricks 1 deep stand at 0.5
                // for the first and -0.5 for the last.
                const double z = ((height - 1) / 2 - double(r)) * brick[2];
                const std::string item = "layers[" + std::to_string(l) + "][" + std::to_string(r) +
                                         "] column " + std::to_string(c);
                // TemplateCopy refuses undeclared parameters, so the brick template must declare
                // all three.
                json with = {{"sx", NumberJson(brick[0])},
                             {"sy", NumberJson(brick[1])},
                             {"sz", NumberJson(brick[2])}};
                Node node = TemplateCopy(game_.brickTemplate, with, ctx, item);
                json& transform = node.object["transform"];
                if (!transform.is_object()) transform = json::object();
                transform["position"] = json::array({NumberJson(x), NumberJson(y), NumberJson(z)});
                // An empty id pattern means statue bricks, which get no id. Names count from 1 but
                // "i" in the pattern from 0, so "king-{i}" gives "King Brick 1" the id "king-0".
                // The numbers follow the order of these loops, so changing that order, or adding a
                // brick early on, changes the ids after it.
                node.object["name"] =
                    (idPattern.empty() ? "Brick " : "King Brick ") + std::to_string(number + 1);
                if (!idPattern.empty()) {
                    Context idCtx;
                    idCtx.file = file;
                    idCtx.params = {{"i", number}};
                    node.object["id"] = Interpolate(idPattern, idCtx);
                }
                node.origin = files_.Display(file) + ": " + item;
                bricks.push_back(std::move(node));
                ++number;
            }
        }
    }
    return bricks;
}

void Expander::Statues(std::vector<Node>& out) {
    for (size_t i = 0; i < game_.statueFiles.size(); ++i) {
        const fs::path& file = game_.statueFiles[i];
        Context ctx;
        ctx.file = file;
        // One guard per file, so a faulty statue is left out while the others keep their numbers,
        // which come from the file's place in the list.
        Guard(ctx, "", [&] {
            const json& doc = Object(files_.Read(file), files_.Display(file));
            OnlyKeys(doc, {"name", "brick", "layers"}, "a statue");
            for (const char* key : {"name", "brick", "layers"}) {
                if (!doc.contains(key))
                    throw SourceError("the statue has no \"" + std::string(key) + "\"");
            }
            CountObjects(1, files_.Display(file) + ": the statue");
            Node statue;
            statue.object = {
                {"name", "Statue " + std::to_string(i) + " " + Text(doc.at("name"), "name")},
                {"active", false}};
            statue.origin = files_.Display(file) + ": the statue";
            // Base layer 0 puts the underside of the lowest bricks at height 0.
            statue.children =
                BrickShape(doc, file, "the statue", BrickSize(doc.at("brick"), "brick"), 0, "");
            // Added only once all its bricks exist, so a half-built statue never reaches the
            // output.
            out.push_back(std::move(statue));
        });
    }
}

void Expander::KingBricks(std::vector<Node>& out) {
    const fs::path& file = game_.kingBricksFile;
    Context ctx;
    ctx.file = file;
    Guard(ctx, "", [&] {
        const json& doc = Object(files_.Read(file), files_.Display(file));
        OnlyKeys(doc, {"base", "brick", "id", "layers"}, "the king bricks");
        for (const char* key : {"base", "brick", "id", "layers"}) {
            if (!doc.contains(key))
                throw SourceError("the king bricks have no \"" + std::string(key) + "\"");
        }
        // "base" is measured in brick layers and not in scene units, since BrickShape multiplies
        // it by the brick's height.
        std::vector<Node> bricks =
            BrickShape(doc, file, "the king bricks", BrickSize(doc.at("brick"), "brick"),
                       Number(doc.at("base"), "base"), Text(doc.at("id"), "id"));
        // The bricks go straight into the surrounding list without an object to hold them, so no
        // extra object is counted. They were all made before the first is added; an error in the
        // file therefore adds none.
        for (Node& b : bricks) out.push_back(std::move(b));
    });
}

}  // namespace scenebuild
