// The runtime mesh format (.mesh): any bytes decode or are refused with an error, and a mesh
// that decodes encodes to bytes that decode again to the same encoding.

#include "engine/render/mesh_data.hpp"
#include "fuzz/fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::QuietLog();
    const engine::MeshLoadResult decoded =
        engine::DecodeMesh(fuzz::AsText(data, size), "fuzz.mesh");
    fuzz::Check(decoded.mesh.has_value() != !decoded.error.empty(),
                "a mesh result has both or neither of a mesh and an error");
    if (!decoded) return 0;
    const std::string encoded = engine::EncodeMesh(*decoded.mesh);
    const engine::MeshLoadResult again = engine::DecodeMesh(encoded, "fuzz.mesh");
    fuzz::Check(static_cast<bool>(again), "a decoded mesh does not decode once encoded");
    fuzz::Check(engine::EncodeMesh(*again.mesh) == encoded, "a mesh changes through a round trip");
    return 0;
}
