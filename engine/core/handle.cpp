/*
 * Keeps the slot table behind every Ref. Register fills a slot, Retire advances its generation so
 * that old ids stop resolving, and Release clears it and queues the index for reuse under the new
 * generation.
 */
#include "engine/core/handle.hpp"

#include <vector>

namespace engine::ObjectTable {

const detail::Slot* detail::g_slots = nullptr;
size_t detail::g_slotCount = 0;

namespace {

using detail::Slot;

struct Table {
    std::vector<Slot> slots{1};  // slot 0 stays unused: a zero id means none
    std::vector<uint32_t> free;
    size_t live = 0;  // registered entities not yet released
};

Table& table() {
    static Table t;
    return t;
}

}  // namespace

ObjectId Register(Entity* entity) {
    Table& t = table();
    uint32_t index;
    if (!t.free.empty()) {
        index = t.free.back();
        t.free.pop_back();
    } else {
        index = static_cast<uint32_t>(t.slots.size());
        t.slots.emplace_back();
        // Growth may move the vector's storage, so the view that Resolve reads must be published
        // again; reusing a free slot leaves it valid.
        detail::g_slots = t.slots.data();
        detail::g_slotCount = t.slots.size();
    }
    Slot& s = t.slots[index];
    s.entity = entity;
    s.live = true;
    ++t.live;
    return {index, s.generation};
}

void Retire(ObjectId id) {
    Table& t = table();
    if (id.index == 0 || id.index >= t.slots.size()) return;
    Slot& s = t.slots[id.index];
    if (s.generation != id.generation || !s.live) return;
    s.live = false;
    ++s.generation;
}

void Release(ObjectId id) {
    Table& t = table();
    if (id.index == 0 || id.index >= t.slots.size()) return;
    Slot& s = t.slots[id.index];
    if (s.live && s.generation == id.generation) {
        s.live = false;
        ++s.generation;
    } else if (s.generation != id.generation + 1) {
        return;  // already released
    }
    if (s.entity == nullptr) return;
    s.entity = nullptr;
    --t.live;
    t.free.push_back(id.index);
}

size_t LiveCount() {
    return table().live;
}

}  // namespace engine::ObjectTable
