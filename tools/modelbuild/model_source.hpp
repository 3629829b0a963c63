#pragma once
// Reads a model source: a JSON file in content/source/models/ (its path there, less
// ".json", is the model's scene name). content/source/models/README.md describes the notation.
// Every fault is reported as "<file>: <field>: <value> <problem>"; a source with any fault
// gives no model.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tools/modelbuild/model.hpp"

namespace modelbuild {

struct SourceResult {
    std::optional<Model> model;
    // The colour the scene's material gives the "Base" slot, for previews only.
    Rgba8 previewTint{255, 255, 255, 255};
    std::vector<std::string> errors;
};

// `text` is the file's content; `file` names it in errors.
SourceResult ReadModelSource(const std::string& text, const std::string& file);

}  // namespace modelbuild
