#include "engine/ui/raycast_targets.hpp"

#include <algorithm>

#include "engine/ui/button.hpp"
#include "engine/ui/image.hpp"

namespace engine {

RaycastTargets& RaycastTargets::Current() {
    return Engine::Current().GetService<RaycastTargets>();
}

namespace {

// By identity, which a handle keeps after its target is gone; handles that read empty go too.
template <class T>
void RemoveFrom(std::vector<Ref<T>>& list, const T& target) {
    const ObjectId id = target.Id();
    std::erase_if(list, [&](const Ref<T>& r) { return r.Id() == id || !r; });
}

}  // namespace

void RaycastTargets::Add(Button& button) {
    buttons_.emplace_back(&button);
}

void RaycastTargets::Add(Image& image) {
    images_.emplace_back(&image);
}

void RaycastTargets::Remove(Button& button) {
    RemoveFrom(buttons_, button);
}

void RaycastTargets::Remove(Image& image) {
    RemoveFrom(images_, image);
}

}  // namespace engine
