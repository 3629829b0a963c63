#include "engine/physics/sweep_set.hpp"

#include <cmath>

namespace engine {
namespace {

// An entry this many times longer than the median goes to the separate list.
constexpr float kLargeFactor = 8.0f;
// Insertion sort gives up, for a full sort, after this many moves per entry on average.
constexpr size_t kInsertionMovesPerEntry = 8;
// Slabs pay off from this many entries per slab; a slab is at least this many times as wide as
// the entries are long on its axis, on average, so that few entries lie in two.
constexpr size_t kEntriesPerSlab = 128;
constexpr float kSlabWidthInLengths = 3.0f;
constexpr int kMaxSlabs = 64;
// One cell of the reach per entry, up to this many.
constexpr size_t kMaxReachCells = 1 << 16;
constexpr float kInfinity = std::numeric_limits<float>::infinity();

}  // namespace

void SweepSet::SetAxis(int axis) {
    if (axis == axis_) return;
    axis_ = axis;
    u_ = (axis + 1) % 3;
    v_ = (axis + 2) % 3;
    resortAll_ = true;
    addsSinceMedian_ = Size() + 1;  // lengths along the new axis differ: measure again
}

void SweepSet::Add(const SweepEntry& entry) {
    ++addsSinceMedian_;
    if (Length(entry) > largeLength_) {
        large_.push_back(entry);
    } else {
        sorted_.push_back(entry);
    }
}

void SweepSet::Commit() {
    if (!findsPairs_ && addsSinceMedian_ > std::max<size_t>(16, Size() / 2)) {
        RecomputeLargeLength();
        Repartition();
        addsSinceMedian_ = 0;
    }
    SortSorted();
    BuildSweepCopies();
    if (findsPairs_) BuildSlabs();
}

void SweepSet::Packed::Resize(size_t n) {
    for (auto* column : {&lo, &hi, &minU, &minV, &maxU, &maxV}) column->resize(n);
    filters.resize(n);
}

void SweepSet::Packed::Reserve(size_t n) {
    for (auto* column : {&lo, &hi, &minU, &minV, &maxU, &maxV}) column->reserve(n);
    filters.reserve(n);
}

void SweepSet::Reserve(size_t count) {
    // Every entry may be long (in the separate list) or in the sorted one, at least until the
    // next repartition.
    sorted_.reserve(count);
    large_.reserve(count);
    lengths_.reserve(count);
    reach_.reserve(count);
    reachCells_.reserve(std::min(count, kMaxReachCells));
    packed_.Reserve(count + kBatch);
    if (!findsPairs_) return;
    // An entry lies in one slab or two, mostly; a slab ends with its sentinels.
    const size_t slabbed = 2 * count + size_t(kMaxSlabs) * kBatch;
    slabItems_.reserve(slabbed);
    slabPacked_.Reserve(slabbed);
    slabSpan_.reserve(count);
    for (auto* list : {&slabStart_, &slabCounts_, &slabFill_}) list->reserve(kMaxSlabs + 1);
}

void SweepSet::Packed::Set(size_t i, float low, float high, const Across& a, uint32_t filter) {
    lo[i] = low;
    hi[i] = high;
    minU[i] = a.minU;
    minV[i] = a.minV;
    maxU[i] = a.maxU;
    maxV[i] = a.maxV;
    filters[i] = filter;
}

void SweepSet::Packed::CopyFrom(const Packed& from, size_t i, size_t at) {
    Set(at, from.lo[i], from.hi[i], from.AcrossAt(i), from.filters[i]);
}

void SweepSet::Packed::SetSentinel(size_t i) {
    Set(i, kInfinity, -kInfinity, {kInfinity, kInfinity, -kInfinity, -kInfinity}, 0);
}

void SweepSet::BuildSweepCopies() {
    const size_t n = sorted_.size();
    const size_t padded = n + kBatch;
    reach_.resize(n);
    packed_.Resize(padded);
    float reach = -std::numeric_limits<float>::infinity();
    for (size_t i = 0; i < n; ++i) {
        const Aabb& b = sorted_[i].bounds;
        const float high = Coord(b.max, axis_);
        reach = std::max(reach, high);
        reach_[i] = reach;
        packed_.Set(i, Coord(b.min, axis_), high,
                    {Coord(b.min, u_), Coord(b.min, v_), Coord(b.max, u_), Coord(b.max, v_)},
                    sorted_[i].filter);
    }
    for (size_t i = n; i < padded; ++i) packed_.SetSentinel(i);
    reachCellsStale_ = true;
    extent_ = {Vec3(kInfinity), Vec3(-kInfinity)};
    for (const auto* entries : {&sorted_, &large_}) {
        for (const SweepEntry& e : *entries) {
            extent_.min = glm::min(extent_.min, e.bounds.min);
            extent_.max = glm::max(extent_.max, e.bounds.max);
        }
    }
}

void SweepSet::BuildReachCells() const {
    reachCellsStale_ = false;
    reachCells_.clear();
    const size_t n = reach_.size();
    if (n < 2) return;
    const float origin = reach_.front();
    const float span = reach_.back() - origin;
    // A set whose reach does not grow (all entries end at one place) or spans no finite length
    // (a box of infinite size) keeps the binary search.
    if (!(span > 0.0f) || !std::isfinite(span)) return;
    const size_t cells = std::min<size_t>(n, kMaxReachCells);
    reachOrigin_ = origin;
    reachScale_ = float(cells) / span;
    if (!std::isfinite(reachScale_) || !(reachScale_ > 0.0f)) return;
    reachCells_.resize(cells);
    const float width = span / float(cells);
    size_t i = 0;
    for (size_t c = 0; c < cells; ++c) {
        const float start = origin + float(c) * width;
        while (i < n && reach_[i] < start) ++i;
        reachCells_[c] = uint32_t(i);
    }
}

void SweepSet::BuildSlabs() {
    const size_t n = sorted_.size();
    slabCount_ = 1;
    if (n < 2 * kEntriesPerSlab) return;
    // Across the wider of the two other axes, measured on the entries' lower bounds.
    float lowU = std::numeric_limits<float>::infinity(), highU = -lowU, lengthU = 0;
    float lowV = lowU, highV = -lowU, lengthV = 0;
    for (size_t i = 0; i < n; ++i) {  // not the sentinels after them
        const Across a = packed_.AcrossAt(i);
        lowU = std::min(lowU, a.minU);
        highU = std::max(highU, a.minU);
        lengthU += a.maxU - a.minU;
        lowV = std::min(lowV, a.minV);
        highV = std::max(highV, a.minV);
        lengthV += a.maxV - a.minV;
    }
    slabOnU_ = highU - lowU >= highV - lowV;
    const float low = slabOnU_ ? lowU : lowV;
    const float range = slabOnU_ ? highU - lowU : highV - lowV;
    const float meanLength = (slabOnU_ ? lengthU : lengthV) / float(n);
    if (!(range > 0.0f) || !std::isfinite(range)) return;
    const float byLength =
        meanLength > 0.0f ? range / (kSlabWidthInLengths * meanLength) : float(kMaxSlabs);
    const float count = std::min({float(n / kEntriesPerSlab), byLength, float(kMaxSlabs)});
    if (!(count >= 2.0f)) return;
    slabCount_ = int(count);
    slabOrigin_ = low;
    slabScale_ = float(slabCount_) / range;

    // Counting sort of slab memberships; filling in sorted order keeps every slab sorted.
    const size_t slabs = size_t(slabCount_);
    slabCounts_.assign(slabs, 0);
    slabSpan_.resize(n);
    for (size_t i = 0; i < n; ++i) {
        const Across a = packed_.AcrossAt(i);
        const uint32_t first = uint32_t(SlabOf(slabOnU_ ? a.minU : a.minV));
        const uint32_t last = uint32_t(SlabOf(slabOnU_ ? a.maxU : a.maxV));
        slabSpan_[i] = first | (last << 16);
        // Most entries lie in one slab, some in two: counted without a branch on which.
        ++slabCounts_[first];
        slabCounts_[last] += uint32_t(last != first);
        for (uint32_t s = first + 1; s < last; ++s) ++slabCounts_[s];
    }
    slabStart_.resize(slabs + 1);
    slabStart_[0] = 0;
    for (size_t s = 0; s < slabs; ++s) {
        slabStart_[s + 1] = slabStart_[s] + slabCounts_[s] + uint32_t(kBatch);
    }
    const size_t total = slabStart_.back();
    slabItems_.resize(total);
    slabFill_.assign(slabStart_.begin(), slabStart_.end() - 1);
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t span = slabSpan_[i];
        const uint32_t first = span & 0xFFFFu;
        const uint32_t last = span >> 16;
        slabItems_[slabFill_[first]++] = i;
        for (uint32_t s = first + 1; s < last; ++s) slabItems_[slabFill_[s]++] = i;
        // Written even when the entry has no second slab: then it lands on the next place of
        // its one slab, which a later entry overwrites, or on the slab's first sentinel.
        slabItems_[slabFill_[last]] = i;
        slabFill_[last] += uint32_t(last != first);
    }
    // The copies slab by slab, each written in order: filled in the loop above, they would be
    // written to a few hundred places at once.
    slabPacked_.Resize(total);
    for (size_t s = 0; s < slabs; ++s) {
        const size_t end = slabStart_[s] + slabCounts_[s];
        for (size_t at = slabStart_[s]; at < end; ++at) {
            slabPacked_.CopyFrom(packed_, slabItems_[at], at);
        }
        for (size_t at = end; at < slabStart_[s + 1]; ++at) slabPacked_.SetSentinel(at);
    }
}

void SweepSet::SortSorted() {
    auto before = [this](const SweepEntry& a, const SweepEntry& b) { return Before(a, b); };
    if (resortAll_) {
        std::sort(sorted_.begin(), sorted_.end(), before);
        resortAll_ = false;
        return;
    }
    const size_t n = sorted_.size();
    const size_t budget = kInsertionMovesPerEntry * n + 64;
    size_t moves = 0;
    for (size_t i = 1; i < n; ++i) {
        if (!Before(sorted_[i], sorted_[i - 1])) continue;
        const SweepEntry e = sorted_[i];
        size_t j = i;
        while (j > 0 && Before(e, sorted_[j - 1])) {
            sorted_[j] = sorted_[j - 1];
            --j;
            if (++moves > budget) {
                sorted_[j] = e;
                std::sort(sorted_.begin(), sorted_.end(), before);
                return;
            }
        }
        sorted_[j] = e;
    }
}

void SweepSet::RecomputeLargeLength() {
    lengths_.clear();
    for (const SweepEntry& e : sorted_) lengths_.push_back(Length(e));
    for (const SweepEntry& e : large_) lengths_.push_back(Length(e));
    if (lengths_.empty()) {
        largeLength_ = std::numeric_limits<float>::infinity();
        return;
    }
    auto middle = lengths_.begin() + static_cast<std::ptrdiff_t>(lengths_.size() / 2);
    std::nth_element(lengths_.begin(), middle, lengths_.end());
    // A set of points (zero lengths) has no useful median; keep everything in the sorted list.
    largeLength_ = *middle > 0.0f ? *middle * kLargeFactor : std::numeric_limits<float>::infinity();
}

void SweepSet::Repartition() {
    // Entries moved into the sorted list land at its end, where the next sort places them.
    for (size_t i = 0; i < large_.size();) {
        if (Length(large_[i]) <= largeLength_) {
            sorted_.push_back(large_[i]);
            large_[i] = large_.back();
            large_.pop_back();
        } else {
            ++i;
        }
    }
    std::erase_if(sorted_, [&](const SweepEntry& e) {
        if (Length(e) <= largeLength_) return false;
        large_.push_back(e);
        return true;
    });
    // The separate list is checked in full by every query; its order only has to be stable.
    std::sort(large_.begin(), large_.end(),
              [](const SweepEntry& a, const SweepEntry& b) { return a.order < b.order; });
}

}  // namespace engine
