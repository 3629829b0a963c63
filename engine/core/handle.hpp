#pragma once
// Generation-checked references to engine objects.
//
// Every scene object and component takes a slot in one process-wide table. A `Ref<T>` keeps
// the slot index and the generation it saw; once the target is destroyed (or marked for
// destruction) the slot's generation moves on and every old `Ref` reads empty instead of
// dangling. Index 0 is never handed out, so a zeroed `ObjectId` means "none".

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace engine {

struct ObjectId {
    uint32_t index = 0;
    uint32_t generation = 0;

    explicit operator bool() const { return index != 0; }
    friend bool operator==(ObjectId, ObjectId) = default;
};

class Entity;

namespace ObjectTable {
ObjectId Register(Entity* entity);
// Marks the slot dead: every Ref taken so far reads empty from now on.
void Retire(ObjectId id);
// Frees the slot for reuse; call after Retire once the memory is gone.
void Release(ObjectId id);
size_t LiveCount();

namespace detail {
struct Slot {
    Entity* entity = nullptr;
    uint32_t generation = 1;
    bool live = false;
};
// The table's slots as Register last left them, for Resolve to read inline (every tween and
// handle resolves its target each time it is used). Plain values, so they are valid (empty)
// before any static constructor runs.
extern const Slot* g_slots;
extern size_t g_slotCount;
}  // namespace detail

inline Entity* Resolve(ObjectId id) {
    if (id.index == 0 || id.index >= detail::g_slotCount) return nullptr;
    const detail::Slot& s = detail::g_slots[id.index];
    return (s.live && s.generation == id.generation) ? s.entity : nullptr;
}
}  // namespace ObjectTable

// Common base of everything a Ref can point to.
class Entity {
  public:
    Entity() : id_(ObjectTable::Register(this)) {}
    Entity(const Entity&) = delete;
    Entity& operator=(const Entity&) = delete;
    virtual ~Entity() { ObjectTable::Release(id_); }

    ObjectId Id() const { return id_; }
    // True once destruction was requested; the memory goes at the end of the frame.
    bool IsDestroyed() const { return destroyed_; }

  protected:
    void MarkDestroyed() {
        if (destroyed_) return;
        destroyed_ = true;
        ObjectTable::Retire(id_);
    }

  private:
    ObjectId id_;
    bool destroyed_ = false;
};

template <class T>
class Ref {
  public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) : id_(target ? target->Id() : ObjectId{}) {}
    template <class U>
    requires std::is_convertible_v<U*, T*> Ref(const Ref<U>& other) : Ref(other.Get()) {}

    T* Get() const { return static_cast<T*>(ObjectTable::Resolve(id_)); }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    ObjectId Id() const { return id_; }
    void Reset() { id_ = {}; }

    // Identity comparison: works even after the target is gone.
    friend bool operator==(const Ref& a, const Ref& b) { return a.id_ == b.id_; }
    friend bool operator==(const Ref& a, const T* b) { return a.id_ == (b ? b->Id() : ObjectId{}); }

  private:
    ObjectId id_;
};

}  // namespace engine
