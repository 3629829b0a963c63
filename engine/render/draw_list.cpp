#include "engine/render/draw_list.hpp"

#include <algorithm>

namespace engine {

uint64_t MakeBatchKey(uint32_t meshSlot, uint32_t materialId, uint32_t textureSlot, bool mirrored) {
    return (static_cast<uint64_t>(meshSlot & 0xFFFF) << 48) |
           (static_cast<uint64_t>(materialId & 0xFFFFFF) << 24) |
           (static_cast<uint64_t>(textureSlot & 0xFFFF) << 8) | (mirrored ? 1u : 0u);
}

uint32_t BatchMesh(uint64_t key) {
    return static_cast<uint32_t>(key >> 48);
}
uint32_t BatchTexture(uint64_t key) {
    return static_cast<uint32_t>((key >> 8) & 0xFFFF);
}
bool BatchMirrored(uint64_t key) {
    return (key & 1) != 0;
}

void BuildBatches(std::vector<DrawItem>& items, std::vector<InstanceData>& instances,
                  std::vector<Batch>& batches) {
    instances.clear();
    batches.clear();
    // Stable sorts keep the scene order among equals, so a frame is drawn the same way
    // every time the scene is the same.
    auto transparentBegin = std::stable_partition(
        items.begin(), items.end(), [](const DrawItem& item) { return !item.transparent; });
    std::stable_sort(items.begin(), transparentBegin,
                     [](const DrawItem& a, const DrawItem& b) { return a.key < b.key; });
    std::stable_sort(transparentBegin, items.end(), [](const DrawItem& a, const DrawItem& b) {
        return a.viewDepth > b.viewDepth;
    });
    instances.reserve(items.size());
    for (const DrawItem& item : items) {
        if (batches.empty() || batches.back().key != item.key ||
            batches.back().transparent != item.transparent) {
            batches.push_back({item.key, item.transparent, static_cast<uint32_t>(instances.size()),
                               0, item.viewDepth});
        }
        Batch& batch = batches.back();
        ++batch.count;
        batch.nearestDepth = std::min(batch.nearestDepth, item.viewDepth);
        instances.push_back(item.instance);
    }
    // Opaque batches nearest first: what they cover is then hidden by the depth test before it
    // is shaded. The transparent ones, after them, keep their order.
    const auto opaqueEnd = std::find_if(batches.begin(), batches.end(),
                                        [](const Batch& batch) { return batch.transparent; });
    std::stable_sort(batches.begin(), opaqueEnd, [](const Batch& a, const Batch& b) {
        return a.nearestDepth < b.nearestDepth;
    });
}

void OffsetBatches(std::vector<Batch>& batches, uint32_t offset) {
    for (Batch& batch : batches) batch.first += offset;
}

}  // namespace engine
