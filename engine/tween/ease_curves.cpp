#include "engine/tween/ease_curves.hpp"

#include <array>
#include <utility>

namespace engine::tween_detail {

namespace {

using Batch = void (*)(const float*, float*, size_t);

// EaseAt without branches: the curve sees t within [0, 1] (NaN as 0), and the ends are exact.
template <Curve curve>
float EaseSelected(float t) {
    const bool above = t > 0.0f;
    const bool below = t < 1.0f;
    const float y = curve(Select(above, Select(below, t, 1.0f), 0.0f));
    return Select(above, Select(below, y, 1.0f), 0.0f);
}

// The curve is a template argument so that it is inlined into a loop without branches, which
// compilers vectorise.
template <Curve curve>
void EvaluateBatch(const float* t, float* out, size_t count) {
    for (size_t i = 0; i < count; ++i) out[i] = EaseSelected<curve>(t[i]);
}

template <size_t... I>
constexpr std::array<Batch, sizeof...(I)> MakeBatches(std::index_sequence<I...>) {
    return {&EvaluateBatch<kCurves[I]>...};
}

constexpr auto kBatches = MakeBatches(std::make_index_sequence<kEaseCount>{});

}  // namespace

void EaseBatch(Ease ease, const float* t, float* out, size_t count) {
    const auto index = static_cast<size_t>(ease);
    if (index < kBatches.size()) {
        kBatches[index](t, out, count);
    } else {
        for (size_t i = 0; i < count; ++i) out[i] = EaseAt(ease, t[i]);
    }
}

}  // namespace engine::tween_detail
