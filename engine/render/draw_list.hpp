#pragma once
// One frame's draws before they reach GL: every visible renderer becomes a DrawItem, the
// items are ordered (opaque ones grouped by mesh and material so each group is one
// instanced draw, the groups nearest first; then transparent ones back to front) and cut into
// Batches over one array of per-instance data. No GL here, so the ordering is tested on its
// own.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/math/types.hpp"

namespace engine {

// What the shaders read per instance; the layout is the instance buffer's (see Renderer).
struct InstanceData {
    Mat4 model{1};
    Vec4 color{1, 1, 1, 1};
    Vec4 emission{0, 0, 0, 0};
    Vec4 uvTransform{1, 1, 0, 0};  // main-texture tiling (xy) and offset (zw)
    // The instance's row of joint matrices in the frame's pose texture; -1: not posed (a
    // static mesh, or a jointed one at its rest pose).
    float pose = -1;
};

struct DrawItem {
    // Items with equal keys can share one instanced draw: the same mesh, shared material,
    // texture and handedness. See MakeBatchKey.
    uint64_t key = 0;
    float viewDepth = 0;  // along the camera's forward, for the transparent order
    bool transparent = false;
    InstanceData instance;
};

struct Batch {
    uint64_t key = 0;
    bool transparent = false;
    uint32_t first = 0;  // into the instance array
    uint32_t count = 0;
    float nearestDepth = 0;  // the smallest view depth of its items
};

// Mesh and texture slots below 2^16, the material's id below 2^24.
uint64_t MakeBatchKey(uint32_t meshSlot, uint32_t materialId, uint32_t textureSlot, bool mirrored);
uint32_t BatchMesh(uint64_t key);
uint32_t BatchTexture(uint64_t key);
bool BatchMirrored(uint64_t key);

// Orders `items` (in place) and fills `instances` and `batches` (both cleared first): the
// opaque items by key, nearest first within a key, one batch per key, the batches ordered by
// their nearest item (equals by key); then the transparent ones from the farthest to the
// nearest, neighbours with the same key sharing a batch. An opaque, unposed item placed
// exactly like an earlier one of its batch is left out: drawn over itself it would fail the
// depth test at every pixel (a heap of pooled effects shown at one spot costs one). Returns
// how many were left out so.
size_t BuildBatches(std::vector<DrawItem>& items, std::vector<InstanceData>& instances,
                    std::vector<Batch>& batches);
// Moves `batches` `offset` instances further into the instance array (for batches whose
// instances were appended behind another list's).
void OffsetBatches(std::vector<Batch>& batches, uint32_t offset);

}  // namespace engine
