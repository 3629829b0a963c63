// The frame's draw order, without GL: opaque batches nearest first, transparent items back to
// front after them, exact copies drawn once, and the shadow pass's batches placed behind the
// main pass's instances.

#include <vector>

#include <gtest/gtest.h>

#include <glm/ext/matrix_transform.hpp>

#include "engine/render/draw_list.hpp"

namespace engine {
namespace {

DrawItem Item(uint32_t mesh, float depth, bool transparent = false, float pose = -1) {
    DrawItem item;
    item.key = MakeBatchKey(mesh, 1, 0, false);
    item.viewDepth = depth;
    item.transparent = transparent;
    item.instance.color = Vec4(static_cast<float>(mesh), depth, 0, 1);  // to tell them apart
    item.instance.model = glm::translate(Mat4(1), Vec3(0, 0, depth));
    item.instance.pose = pose;
    return item;
}

std::vector<uint32_t> MeshesInOrder(const std::vector<Batch>& batches) {
    std::vector<uint32_t> meshes;
    for (const Batch& batch : batches) meshes.push_back(BatchMesh(batch.key));
    return meshes;
}

TEST(DrawList, OpaqueBatchesGoNearestFirstByTheirNearestItem) {
    // Mesh 1 has the nearest item (2) and a far one; mesh 2's nearest is 5, mesh 3's is 30.
    std::vector<DrawItem> items{Item(3, 30), Item(1, 90), Item(2, 5), Item(1, 2), Item(2, 40)};
    std::vector<InstanceData> instances;
    std::vector<Batch> batches;
    BuildBatches(items, instances, batches);
    EXPECT_EQ(MeshesInOrder(batches), (std::vector<uint32_t>{1, 2, 3}));
    ASSERT_EQ(instances.size(), 5u);
    // Within a batch too, nearest first.
    const Batch& first = batches[0];
    EXPECT_EQ(first.count, 2u);
    EXPECT_EQ(instances[first.first].color.y, 2);
    EXPECT_EQ(instances[first.first + 1].color.y, 90);
    EXPECT_EQ(first.nearestDepth, 2);
    for (const Batch& batch : batches) {
        for (uint32_t i = batch.first; i < batch.first + batch.count; ++i) {
            EXPECT_EQ(static_cast<uint32_t>(instances[i].color.x), BatchMesh(batch.key));
        }
    }
}

TEST(DrawList, TransparentItemsFollowTheOpaqueOnesFarthestFirst) {
    std::vector<DrawItem> items{Item(5, 10, true), Item(1, 50), Item(5, 80, true),
                                Item(6, 40, true), Item(2, 3)};
    std::vector<InstanceData> instances;
    std::vector<Batch> batches;
    BuildBatches(items, instances, batches);
    EXPECT_EQ(MeshesInOrder(batches), (std::vector<uint32_t>{2, 1, 5, 6, 5}));
    for (size_t i = 0; i < batches.size(); ++i) EXPECT_EQ(batches[i].transparent, i >= 2);
}

TEST(DrawList, EqualNearestDepthsKeepTheKeyOrder) {
    std::vector<DrawItem> items{Item(4, 7), Item(2, 7), Item(3, 7)};
    std::vector<InstanceData> instances;
    std::vector<Batch> batches;
    BuildBatches(items, instances, batches);
    EXPECT_EQ(MeshesInOrder(batches), (std::vector<uint32_t>{2, 3, 4}));
}

// A heap of one pooled model shown at one spot: the copies after the first change no pixel.
// Three items at the same place and depth, beside two elsewhere, and how many of the three
// are drawn.
TEST(DrawList, ExactCopiesOfAnOpaqueUnposedItemAreDrawnOnce) {
    struct Case {
        const char* name;
        std::vector<DrawItem> atOneSpot;
        size_t drawn;
    };
    const Case cases[] = {
        {"opaque and unposed", {Item(1, 5), Item(1, 5), Item(1, 5)}, 1},
        // Each posed one has a pose of its own; blended ones add up on screen.
        {"posed", {Item(1, 5, false, 0), Item(1, 5, false, 1), Item(1, 5, false, 2)}, 3},
        {"transparent", {Item(1, 5, true), Item(1, 5, true), Item(1, 5, true)}, 3},
        {"of other meshes", {Item(1, 5), Item(2, 5), Item(3, 5)}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<DrawItem> items{Item(1, 9), Item(1, 2)};
        items.insert(items.begin() + 1, c.atOneSpot.begin(), c.atOneSpot.end());
        std::vector<InstanceData> instances;
        std::vector<Batch> batches;
        EXPECT_EQ(BuildBatches(items, instances, batches), 3 - c.drawn);
        size_t atTheSpot = 0;
        for (const InstanceData& instance : instances) atTheSpot += instance.color.y == 5;
        EXPECT_EQ(atTheSpot, c.drawn);
        EXPECT_EQ(instances.size(), 2 + c.drawn);
    }
}

TEST(DrawList, CopiesAtTheSameDepthButElsewhereAreAllDrawn) {
    std::vector<DrawItem> items{Item(1, 5), Item(1, 5), Item(1, 5)};
    items[1].instance.model = glm::translate(Mat4(1), Vec3(3, 0, 5));
    std::vector<InstanceData> instances;
    std::vector<Batch> batches;
    EXPECT_EQ(BuildBatches(items, instances, batches), 1u);
    EXPECT_EQ(instances.size(), 2u);
}

TEST(DrawList, OffsetBatchesPointBehindTheInstancesBeforeThem) {
    std::vector<DrawItem> items{Item(1, 1), Item(1, 2), Item(2, 3)};
    std::vector<InstanceData> instances;
    std::vector<Batch> batches;
    BuildBatches(items, instances, batches);
    OffsetBatches(batches, 10);
    EXPECT_EQ(batches[0].first, 10u);
    EXPECT_EQ(batches[1].first, 12u);
}

}  // namespace
}  // namespace engine
