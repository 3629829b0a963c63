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

namespace {

// An opaque, unposed instance placed exactly like one already in `batch` at the same depth:
// the same mesh drawn over itself fails the depth test everywhere, so it changes no pixel.
// `depthRunBegin` is where the batch's instances at this depth begin.
bool CoversNothingNew(const DrawItem& item, const Batch& batch, uint32_t depthRunBegin,
                      const std::vector<InstanceData>& instances) {
    if (item.transparent || item.instance.pose >= 0) return false;
    const auto end = static_cast<uint32_t>(instances.size());
    for (uint32_t i = std::max(depthRunBegin, batch.first); i < end; ++i) {
        if (instances[i].pose < 0 && instances[i].model == item.instance.model) return true;
    }
    return false;
}

}  // namespace

size_t BuildBatches(std::vector<DrawItem>& items, std::vector<InstanceData>& instances,
                    std::vector<Batch>& batches) {
    instances.clear();
    batches.clear();
    // Stable sorts keep the gathering order among equals, so a frame is drawn the same way
    // every time the scene is the same.
    auto transparentBegin = std::stable_partition(
        items.begin(), items.end(), [](const DrawItem& item) { return !item.transparent; });
    // Within a key too, nearest first: instances that overlap (a heap of the same model) are
    // then shaded once, not once per layer.
    std::stable_sort(items.begin(), transparentBegin, [](const DrawItem& a, const DrawItem& b) {
        return a.key != b.key ? a.key < b.key : a.viewDepth < b.viewDepth;
    });
    std::stable_sort(transparentBegin, items.end(), [](const DrawItem& a, const DrawItem& b) {
        return a.viewDepth > b.viewDepth;
    });
    instances.reserve(items.size());
    size_t coincident = 0;
    // The instances of the current batch at the current item's depth start here.
    uint32_t depthRunBegin = 0;
    float runDepth = 0;
    for (const DrawItem& item : items) {
        if (batches.empty() || batches.back().key != item.key ||
            batches.back().transparent != item.transparent) {
            batches.push_back({item.key, item.transparent, static_cast<uint32_t>(instances.size()),
                               0, item.viewDepth});
        }
        Batch& batch = batches.back();
        if (batch.count == 0 || item.viewDepth != runDepth) {
            depthRunBegin = static_cast<uint32_t>(instances.size());
            runDepth = item.viewDepth;
        }
        if (CoversNothingNew(item, batch, depthRunBegin, instances)) {
            ++coincident;
            continue;
        }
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
    return coincident;
}

void OffsetBatches(std::vector<Batch>& batches, uint32_t offset) {
    for (Batch& batch : batches) batch.first += offset;
}

}  // namespace engine
