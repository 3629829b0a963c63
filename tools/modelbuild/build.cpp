/*
 * Builds meshes from a folder of .json model sources and .glb files, then writes them out as
 * content. BuildModels does the first half in memory and collects errors per file instead of
 * stopping, so one run reports them all; WriteModels does the second half from its result. Both
 * kinds of source pass through the same GLB conversion. WriteModels deletes any .mesh that is not
 * in the result it is given, so a model that failed to build also loses its earlier mesh if the
 * caller goes on despite errors.
 */
#include "tools/modelbuild/build.hpp"

#include <algorithm>
#include <fstream>
#include <set>

#include "tools/modelbuild/gltf_io.hpp"
#include "tools/modelbuild/model_source.hpp"

#include "engine/settings/file_io.hpp"

namespace modelbuild {

namespace fs = std::filesystem;

namespace {

// A model source or a .glb, whole; false with the reason in `errors` (a model of hundreds of
// MB is a mistake, not a model).
bool ReadSource(const fs::path& file, std::string& bytes, std::vector<std::string>& errors) {
    constexpr size_t kMaxSourceBytes = 64u << 20;
    if (const std::error_code failed = engine::ReadWholeFile(file, kMaxSourceBytes, bytes)) {
        errors.push_back(file.string() + ": cannot be read (" + failed.message() + ")");
        return false;
    }
    return true;
}

bool WriteFile(const fs::path& file, const std::string& bytes) {
    // Model names may contain '/', so the folders in between may not exist yet.
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
    return static_cast<bool>(out.flush());
}

// A source's scene name: its path under the sources folder without the extension.
std::string NameOf(const fs::path& sources, const fs::path& file) {
    // "sources/props/rock.json" becomes "props/rock", with '/' on every platform. Only the last
    // extension goes: "rock.v2.json" gives "rock.v2".
    return fs::relative(file, sources).replace_extension().generic_string();
}

}  // namespace

BuildResult BuildModels(const BuildOptions& options) {
    BuildResult result;
    if (!fs::is_directory(options.sources)) {
        result.errors.push_back(options.sources.string() + ": not a folder of model sources");
        return result;
    }
    std::map<std::string, fs::path> sources;
    std::vector<fs::path> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(options.sources)) {
        const std::string ext = entry.path().extension().string();
        if (entry.is_regular_file() && (ext == ".json" || ext == ".glb"))
            files.push_back(entry.path());
    }
    // Directory iteration has no defined order. Sorting makes the messages repeatable and settles
    // which of two files with the same name is kept: rock.glb comes before rock.json.
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
        const std::string name = NameOf(options.sources, file);
        // WriteModels dereferences the result of this call unchecked, so names it refuses must be
        // dropped here.
        if (!engine::MeshFileName(name)) {
            result.errors.push_back(
                file.string() + ": \"" + name +
                "\" is not a mesh name (letters, digits, '_', '-', '.' and '/')");
        } else if (!sources.emplace(name, file).second) {
            // emplace left the first file in place, so the lookup finds that one and the message
            // can name both.
            result.errors.push_back(file.string() + ": model \"" + name + "\" also comes from " +
                                    sources[name].string() + "; keep one of them");
        }
    }
    for (const auto& [name, file] : sources) {
        BuiltModel built{name, {}, {255, 255, 255, 255}, 0};
        std::string glb;
        // The path used in conversion errors: the source itself, unless a .json model is also to
        // be kept as a .glb in `glbDir`.
        fs::path glbFile = file;
        std::string read;
        if (!ReadSource(file, read, result.errors)) continue;
        if (file.extension() == ".json") {
            SourceResult source = ReadModelSource(read, file.string());
            if (!source.model) {
                result.errors.insert(result.errors.end(), source.errors.begin(),
                                     source.errors.end());
                continue;
            }
            built.previewTint = source.previewTint;
            glb = WriteGlb(*source.model, name);
            if (!options.glbDir.empty()) glbFile = options.glbDir / (name + ".glb");
        } else {
            glb = std::move(read);
        }
        GlbResult converted = ConvertGlb(glb, glbFile.string());
        if (!converted.mesh) {
            result.errors.insert(result.errors.end(), converted.errors.begin(),
                                 converted.errors.end());
            continue;
        }
        const std::string bytes = engine::EncodeMesh(*converted.mesh);
        // The encoded bytes are decoded again and the decoded mesh is the one kept, so the result
        // holds what a reader of the file would get.
        engine::MeshLoadResult back = engine::DecodeMesh(bytes, name + ".mesh");
        if (!back) {
            result.errors.push_back(file.string() +
                                    ": the built mesh does not read back: " + back.error);
            continue;
        }
        if (back.mesh->TriangleCount() == 0) {
            result.errors.push_back(file.string() + ": makes no triangles");
            continue;
        }
        // Written only after the mesh has passed every check. If the write fails, the error is
        // noted but the model still counts as built.
        if (!options.glbDir.empty() && file.extension() == ".json" && !WriteFile(glbFile, glb)) {
            result.errors.push_back(glbFile.string() + ": cannot be written");
        }
        built.mesh = std::move(*back.mesh);
        built.fileBytes = bytes.size();
        result.models.push_back(std::move(built));
    }
    return result;
}

std::vector<std::string> WriteModels(const BuildOptions& options, const BuildResult& built) {
    std::vector<std::string> errors;
    std::set<fs::path> written;
    std::string index;
    for (const BuiltModel& model : built.models) {
        // MeshFileName puts meshes under "models", and `outDir` takes the place of that folder:
        // "models/props/rock.mesh" ends up as "props/rock.mesh" below it.
        const fs::path file =
            options.outDir /
            fs::path(*engine::MeshFileName(model.name)).lexically_relative("models");
        // A mesh that fails here is missing from both `written` and the index, so the clean-up
        // below also removes whatever was left at its path.
        if (!WriteFile(file, engine::EncodeMesh(model.mesh))) {
            errors.push_back(file.string() + ": cannot be written");
            continue;
        }
        const engine::MeshLoadResult back = engine::LoadMeshFile(file);
        if (!back) errors.push_back(back.error);
        written.insert(file);
        index += model.name + "\n";
    }
    // Meshes of models whose sources are gone would otherwise linger in the content.
    if (fs::is_directory(options.outDir)) {
        // The paths are collected first, since deleting files during the iteration could affect
        // what it visits. Both sides of the comparison start from `outDir` as given, so their
        // spelling agrees, and files with other extensions are left alone.
        std::vector<fs::path> stale;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(options.outDir)) {
            if (entry.path().extension() == ".mesh" && !written.contains(entry.path()))
                stale.push_back(entry.path());
        }
        for (const fs::path& file : stale) fs::remove(file);
    }
    // Holds one name per line, in the order of the models, and lists only meshes whose write
    // succeeded.
    if (!WriteFile(options.outDir / "index.txt", index))
        errors.push_back((options.outDir / "index.txt").string() + ": cannot be written");
    return errors;
}

}  // namespace modelbuild
