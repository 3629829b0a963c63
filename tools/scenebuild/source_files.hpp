#pragma once
// The source files of a scene, all inside one content folder, and the problems found in them.
//
// Every path a source names (an include, a template, a layout, a statue) is relative to the file
// that names it and must stay inside the content folder: absolute paths are refused, and so is
// any path that leaves the folder, whether through ".." steps or through a symbolic link (the
// check is made again on the real location of the file).

#include <filesystem>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace scenebuild {

// Thrown while one entry of a source is read; the reader records it with the file and item
// it was reading and goes on with the next entry.
struct SourceError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A file that cannot be read or is not valid JSON. The fault lies in `file` itself, at
// `where` (a JSON path with the line and column of a syntax error, or empty), and not in the
// source that names it.
struct FileError : SourceError {
    FileError(std::string file, std::string where, const std::string& what)
        : SourceError(what), file(std::move(file)), where(std::move(where)) {}

    std::string file;  // as Display() writes it
    std::string where;
};

// One problem: the source file, the item in it, and what is wrong.
struct Problem {
    std::string file;
    std::string item;
    std::string what;

    std::string Text() const;
};

class Problems {
  public:
    // Past this many the build stops saying more; the first ones are what needs fixing.
    static constexpr size_t kMaxReported = 200;
    // The same problem on many objects (a template's fault in every copy) is listed this many
    // times, then counted.
    static constexpr int kMaxAlike = 3;

    void Add(std::string file, std::string item, std::string what);
    // A SourceError met while reading `item` of `file`. A FileError is the fault of the file
    // it names, so it is recorded there (once per file, however many sources name it) and
    // says where it was named.
    void Add(const std::string& file, const std::string& item, const SourceError& error);
    // A problem whose text already names its origin ("file: item").
    void AddAt(const std::string& origin, std::string what);
    bool Empty() const { return count_ == 0; }
    size_t Count() const { return count_; }
    // The problems listed, then one line per problem that was counted rather than listed.
    std::vector<std::string> Texts() const;

  private:
    std::vector<Problem> list_;
    std::map<std::string, int> alike_;   // by what is wrong, without the object's path
    std::set<std::string> brokenFiles_;  // files whose FileError is recorded
    size_t count_ = 0;
};

class SourceFiles {
  public:
    // Throws SourceError when `contentDir` is not a folder.
    explicit SourceFiles(const std::filesystem::path& contentDir);

    const std::filesystem::path& Root() const { return root_; }

    // The file that `ref`, written in `from`, names. `from` is a file already inside the
    // folder (or the folder itself for the main file). Throws SourceError.
    std::filesystem::path Resolve(std::string_view ref, const std::filesystem::path& from) const;

    // The parsed file, read once. Throws FileError (again at every later read) when the file
    // cannot be read, with the line and column of a syntax error.
    const nlohmann::json& Read(const std::filesystem::path& file);

    // "content/source/game/player.json": the folder's own name and the path inside it.
    std::string Display(const std::filesystem::path& file) const;

    // Every file read, in the order first read.
    const std::vector<std::filesystem::path>& FilesRead() const { return order_; }

  private:
    std::filesystem::path root_;  // canonical
    std::map<std::filesystem::path, nlohmann::json> cache_;
    std::map<std::filesystem::path, FileError> broken_;
    mutable std::map<std::filesystem::path, std::string> display_;
    std::vector<std::filesystem::path> order_;
};

}  // namespace scenebuild
