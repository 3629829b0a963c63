/*
 * Collects the faults found in a scene's sources and controls how the source files are reached.
 * Resolve turns a written reference into a canonical path inside the content folder; Read parses a
 * path once and remembers the outcome, good or bad. A failed read is thrown as a FileError, which
 * Problems files under the broken file rather than the source naming it. Problems counts more than
 * it lists, so its count and its texts can differ.
 */
#include "tools/scenebuild/source_files.hpp"

#include <system_error>

#include "engine/scene/json_document.hpp"

namespace scenebuild {
namespace fs = std::filesystem;

std::string Problem::Text() const {
    std::string text;
    for (const std::string* part : {&file, &item, &what}) {
        if (part->empty()) continue;
        text += (text.empty() ? "" : ": ") + *part;
    }
    return text;
}

void Problems::Add(std::string file, std::string item, std::string what) {
    // Counted before the limits below, so Empty() and Count() also cover problems that are never
    // listed.
    ++count_;
    // "... [/Path/Of/The/Object]": the same problem on another object.
    std::string key = what;
    if (const size_t bracket = key.rfind(" [");
        bracket != std::string::npos && key.ends_with("]")) {
        key.resize(bracket);
    }
    // With a limit of 3, five objects sharing a fault give three entries and a tally of 5, which
    // Texts() reports as "and 2 more". An empty text is not grouped.
    if (!key.empty() && ++alike_[key] > kMaxAlike) return;
    if (list_.size() < kMaxReported) {
        list_.push_back(Problem{std::move(file), std::move(item), std::move(what)});
    }
}

std::vector<std::string> Problems::Texts() const {
    std::vector<std::string> texts;
    for (const Problem& p : list_) texts.push_back(p.Text());
    for (const auto& [what, n] : alike_) {
        if (n > kMaxAlike) {
            texts.push_back("... and " + std::to_string(n - kMaxAlike) + " more objects where " +
                            what);
        }
    }
    return texts;
}

void Problems::Add(const std::string& file, const std::string& item, const SourceError& error) {
    const auto* broken = dynamic_cast<const FileError*>(&error);
    if (!broken) {
        Add(file, item, error.what());
        return;
    }
    // A repeat returns before the count rises; the first record has already made Empty() false.
    if (!brokenFiles_.insert(broken->file).second) return;
    // When the broken file is the very one being read and there is no item, the note would only
    // repeat its name, so it is dropped.
    const std::string namedAt = item.empty() ? file : file + ": " + item;
    Add(broken->file, broken->where,
        std::string(error.what()) + (namedAt == broken->file ? "" : " (named at " + namedAt + ")"));
}

void Problems::AddAt(const std::string& origin, std::string what) {
    Add(origin, "", std::move(what));
}

namespace {

// True when `path` (normal, absolute) lies strictly inside `root` (normal, absolute).
bool Inside(const fs::path& path, const fs::path& root) {
    // Compares whole path steps: against /c/content, /c/content2/a becomes ../content2/a and is
    // refused, though a plain text prefix would match.
    const fs::path relative = path.lexically_relative(root);
    if (relative.empty() || relative == ".") return false;
    const std::string first = relative.begin()->string();
    return first != "..";
}

}  // namespace

SourceFiles::SourceFiles(const fs::path& contentDir) {
    std::error_code ec;
    if (!fs::is_directory(contentDir, ec)) {
        throw SourceError("the content folder " + contentDir.string() + " is not a folder");
    }
    // Inside() only compares the text of paths, so the root must have its links resolved to match
    // the canonical paths made in Resolve().
    root_ = fs::canonical(contentDir, ec);
    if (ec) throw SourceError("the content folder " + contentDir.string() + ": " + ec.message());
}

fs::path SourceFiles::Resolve(std::string_view ref, const fs::path& from) const {
    if (ref.empty()) throw SourceError("an empty path names no file");
    const fs::path written{std::string(ref)};
    if (written.is_absolute() || written.has_root_name() || written.has_root_directory()) {
        throw SourceError("\"" + std::string(ref) +
                          "\" is an absolute path; write it relative to this file, inside the "
                          "content folder");
    }
    const fs::path base = fs::is_directory(from) ? from : from.parent_path();
    const fs::path lexical = (base / written).lexically_normal();
    if (!Inside(lexical, root_)) {
        throw SourceError("\"" + std::string(ref) + "\" leaves the content folder " +
                          root_.filename().string() + "/");
    }
    std::error_code ec;
    if (!fs::exists(lexical, ec)) {
        throw SourceError("\"" + std::string(ref) + "\": there is no file " + Display(lexical));
    }
    // Returning the real path also gives two spellings of one file the same key in Read().
    const fs::path real = fs::canonical(lexical, ec);
    if (ec) throw SourceError("\"" + std::string(ref) + "\": " + ec.message());
    if (!Inside(real, root_)) {
        throw SourceError("\"" + std::string(ref) +
                          "\" leads out of the content folder through a symbolic link (to " +
                          real.string() + ")");
    }
    if (!fs::is_regular_file(real, ec)) {
        throw SourceError("\"" + std::string(ref) + "\" is not a file");
    }
    return real;
}

const nlohmann::json& SourceFiles::Read(const fs::path& file) {
    if (auto it = cache_.find(file); it != cache_.end()) return it->second;
    if (auto it = broken_.find(file); it != broken_.end()) throw it->second;
    nlohmann::json doc;
    engine::json_document::Problem problem;
    if (!engine::json_document::ReadFile(file, doc, problem,
                                         engine::json_document::kSceneFileCap)) {
        const FileError error(Display(file), problem.where, problem.what);
        broken_.emplace(file, error);
        throw error;
    }
    // Reached only after a successful parse, so broken files are not in the order. A std::map
    // never moves its elements, so references handed out earlier stay valid as more files are
    // read.
    order_.push_back(file);
    return cache_.emplace(file, std::move(doc)).first->second;
}

std::string SourceFiles::Display(const fs::path& file) const {
    // Asked for every object built, so remembered.
    if (auto it = display_.find(file); it != display_.end()) return it->second;
    const fs::path relative = file.lexically_normal().lexically_relative(root_);
    std::string text = relative.empty() || relative.begin()->string() == ".."
                           ? file.string()
                           : (root_.filename() / relative).generic_string();
    display_.emplace(file, text);
    return text;
}

}  // namespace scenebuild
