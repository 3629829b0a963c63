#pragma once
// The broadphase: world boxes kept sorted along one axis (sweep and prune).
//
// Entries are sorted by their lower bound on the axis, and reach_[i] is the largest upper bound
// among the first i + 1 entries, so a query's first candidate is the first entry whose reach
// is at least the query's lower bound, and the query stops at the first entry that starts
// beyond it. That first candidate is found without a binary search (whose branches a stream
// of queries mispredicts half the time): the reach is cut into cells of equal length, each
// knowing its first entry, and a step or two from there finds the exact one. A few entries much
// longer than the rest (a long ground trigger, a finish zone) would stretch every scan, so a set
// used for queries only keeps those longer than a multiple of the median in a separate short list
// that every query checks.
//
// Changes are staged (Refresh to update or drop, Add to insert) and take effect at Commit,
// which re-sorts with an insertion sort: cheap when entries moved little since the last
// commit, and replaced by a full sort when too many moved far. Buffers are reused, so a set
// of steady size allocates nothing.
//
// Pairs within a set come from a sweep over packed copies of the bounds. A large set spread
// over a plane (thousands of movers on a field) would still meet many candidates that overlap
// on the sweep axis only, so Commit also cuts such a set into slabs across a second axis; each
// slab is swept on its own and a pair is reported by the slab holding the larger of its two
// lower bounds on that axis, which both entries lie in, so once.

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "engine/physics/shapes.hpp"

namespace engine {

struct SweepEntry {
    Aabb bounds;
    uint32_t slot = 0;   // the owner's index, for the caller
    uint32_t order = 0;  // ties on the sort axis are broken by this, for a deterministic order
    // Which pairs can matter, known without looking at the owners: the top bit marks an entry
    // that can report (a trigger); the other bits name its group (its rigid body), 0 for none.
    uint32_t filter = 0;

    static constexpr uint32_t kReports = 0x80000000u;
    // One side must be able to report, and two entries of one group never pair.
    static bool Pairable(uint32_t a, uint32_t b) {
        if (((a | b) & kReports) == 0) return false;
        const uint32_t group = a & ~kReports;
        return group == 0 || group != (b & ~kReports);
    }
};

class SweepSet {
  public:
    enum class Use { Queries, PairsAndQueries };
    explicit SweepSet(Use use) : findsPairs_(use == Use::PairsAndQueries) {}

    int Axis() const { return axis_; }
    // Takes effect at the next Commit, which then sorts from scratch.
    void SetAxis(int axis);
    size_t Size() const { return sorted_.size() + large_.size(); }
    size_t LargeCount() const { return large_.size(); }

    // Calls keep(entry) for every entry, in order; the function may update the entry in place
    // and returns false to drop it. ahead(entry) is called for each entry a little before
    // keep(entry), to start fetching what keep will read.
    template <class Keep, class Ahead>
    void Refresh(Keep&& keep, Ahead&& ahead);
    void Add(const SweepEntry& entry);
    void Commit();

    // Every entry whose bounds overlap `box`.
    template <class Fn>
    void Query(const Aabb& box, Fn&& fn) const;
    // Every pair of entries whose bounds overlap and whose filters allow it, each pair once
    // (for a set made for pairs).
    template <class Fn>
    void ForEachPair(Fn&& fn) const;
    template <class Fn>
    void ForEach(Fn&& fn) const;

  private:
    static constexpr size_t kBatch = 4;

    // The bounds on the other two axes (u, v): min u, min v, max u, max v.
    struct Across {
        float minU, minV, maxU, maxV;
    };

    bool Before(const SweepEntry& a, const SweepEntry& b) const {
        const float ka = Coord(a.bounds.min, axis_);
        const float kb = Coord(b.bounds.min, axis_);
        return ka < kb || (ka == kb && a.order < b.order);
    }
    float Length(const SweepEntry& e) const {
        return Coord(e.bounds.max, axis_) - Coord(e.bounds.min, axis_);
    }
    void SortSorted();
    void BuildReachCells() const;
    // The first entry whose reach is at least `lo`.
    size_t FirstReaching(float lo) const;
    void RecomputeLargeLength();
    void Repartition();
    void BuildSweepCopies();
    void BuildSlabs();
    static void SetSentinel(size_t i, std::vector<float>& lo, std::vector<float>& hi,
                            std::vector<Across>& across, std::vector<uint32_t>& filters);
    int SlabOf(float value) const;
    // Sweeps `count` packed entries sorted on the sweep axis; `items` maps each back to its
    // place in sorted_, or is null when they are sorted_ itself.
    template <class Fn>
    void SweepRange(const float* lo, const float* hi, const Across* across, const uint32_t* filters,
                    const uint32_t* items, size_t count, int slab, Fn& fn) const;

    std::vector<SweepEntry> sorted_;
    std::vector<float> reach_;
    // reachCells_[c]: the first entry whose reach is at least reachOrigin_ + c * reachWidth_;
    // empty when the reach does not span a finite length. Built by the first query after a
    // commit, so that a set that is only swept for pairs never pays for them.
    mutable std::vector<uint32_t> reachCells_;
    mutable float reachOrigin_ = 0.0f;
    mutable float reachScale_ = 0.0f;  // cells per unit
    mutable bool reachCellsStale_ = true;
    // Packed copies of sorted_, on the sweep axis, each followed by kBatch sentinels.
    std::vector<float> lo_;
    std::vector<float> hi_;
    std::vector<Across> across_;
    std::vector<uint32_t> filters_;
    std::vector<SweepEntry> large_;
    std::vector<float> lengths_;  // scratch for the median
    // Slabs across axis u (when slabOnU_) or v: slab s holds slabCounts_[s] sorted indices
    // from slabItems_[slabStart_[s]], with copies of their bounds alongside so that a slab is
    // swept from contiguous memory, and sentinels after each slab.
    std::vector<uint32_t> slabStart_;
    std::vector<uint32_t> slabCounts_;
    std::vector<uint32_t> slabFill_;
    std::vector<uint32_t> slabSpan_;  // first slab in the low half, last in the high half
    std::vector<uint32_t> slabItems_;
    std::vector<float> slabLo_;
    std::vector<float> slabHi_;
    std::vector<Across> slabAcross_;
    std::vector<uint32_t> slabFilters_;
    int slabCount_ = 1;
    bool slabOnU_ = true;
    float slabOrigin_ = 0.0f;
    float slabScale_ = 0.0f;  // slabs per unit
    float largeLength_ = std::numeric_limits<float>::infinity();
    size_t addsSinceMedian_ = 0;
    bool findsPairs_;
    bool resortAll_ = false;
    int axis_ = 2;
};

template <class Keep, class Ahead>
void SweepSet::Refresh(Keep&& keep, Ahead&& ahead) {
    // The owners of a large set lie all over memory, in another order than the entries: each
    // is announced to `ahead` a few entries before `keep` reads it, so that its fetch overlaps
    // the work on the entries between.
    constexpr size_t kAhead = 8;
    auto pass = [&](std::vector<SweepEntry>& entries) {
        const size_t n = entries.size();
        for (size_t i = 0; i < std::min(n, kAhead); ++i) ahead(entries[i]);
        size_t kept = 0;
        for (size_t i = 0; i < n; ++i) {
            if (i + kAhead < n) ahead(entries[i + kAhead]);
            if (!keep(entries[i])) continue;
            if (kept != i) entries[kept] = entries[i];
            ++kept;
        }
        entries.resize(kept);
    };
    pass(sorted_);
    pass(large_);
}

template <class Fn>
void SweepSet::Query(const Aabb& box, Fn&& fn) const {
    if (Size() == 0) return;
    const float lo = Coord(box.min, axis_);
    const float hi = Coord(box.max, axis_);
    const size_t n = sorted_.size();
    for (size_t i = FirstReaching(lo); i < n; ++i) {
        if (lo_[i] > hi) break;
        const SweepEntry& e = sorted_[i];
        if (Overlaps(e.bounds, box)) fn(e);
    }
    for (const SweepEntry& e : large_) {
        if (Overlaps(e.bounds, box)) fn(e);
    }
}

inline size_t SweepSet::FirstReaching(float lo) const {
    const size_t n = reach_.size();
    if (reachCellsStale_) BuildReachCells();
    if (reachCells_.empty()) {
        return static_cast<size_t>(std::lower_bound(reach_.begin(), reach_.end(), lo) -
                                   reach_.begin());
    }
    const float cell = (lo - reachOrigin_) * reachScale_;
    if (!(cell > 0.0f)) return 0;  // before the first reach (or not a number: scan from the start)
    const size_t last = reachCells_.size() - 1;
    size_t i = cell >= float(last) ? reachCells_[last] : reachCells_[size_t(cell)];
    // The cell's start may round to either side of `lo`: step to the exact entry.
    while (i > 0 && reach_[i - 1] >= lo) --i;
    while (i < n && reach_[i] < lo) ++i;
    return i;
}

inline int SweepSet::SlabOf(float value) const {
    const float s = (value - slabOrigin_) * slabScale_;
    if (!(s > 0.0f)) return 0;
    return s >= float(slabCount_) ? slabCount_ - 1 : int(s);
}

template <class Fn>
void SweepSet::SweepRange(const float* lo, const float* hi, const Across* across,
                          const uint32_t* filters, const uint32_t* items, size_t count, int slab,
                          Fn& fn) const {
    // Candidates are tested kBatch at a time without branches: most entries meet one or two,
    // and a loop that stops at a varying count mispredicts its exit every time. The copies end
    // in kBatch sentinels that start at infinity, so a batch may run past the end.
    for (size_t x = 0; x < count; ++x) {
        const float end = hi[x];
        const Across a = across[x];
        for (size_t y = x + 1;; y += kBatch) {
            unsigned hits = 0;
            for (size_t k = 0; k < kBatch; ++k) {
                const Across& b = across[y + k];
                const bool hit = (lo[y + k] <= end) & (b.minU <= a.maxU) & (a.minU <= b.maxU) &
                                 (b.minV <= a.maxV) & (a.minV <= b.maxV);
                hits |= unsigned(hit) << k;
            }
            for (; hits != 0; hits &= hits - 1) {
                const size_t j = y + size_t(__builtin_ctz(hits));
                if (!SweepEntry::Pairable(filters[x], filters[j])) continue;
                if (slab >= 0) {
                    const Across& b = across[j];
                    const float lower =
                        slabOnU_ ? std::max(a.minU, b.minU) : std::max(a.minV, b.minV);
                    if (SlabOf(lower) != slab) continue;  // reported by the other slab
                }
                fn(sorted_[items ? items[x] : x], sorted_[items ? items[j] : j]);
            }
            if (!(lo[y + kBatch - 1] <= end)) break;  // sorted: the rest start later still
        }
    }
}

template <class Fn>
void SweepSet::ForEachPair(Fn&& fn) const {
    if (slabCount_ <= 1) {
        SweepRange(lo_.data(), hi_.data(), across_.data(), filters_.data(), nullptr, sorted_.size(),
                   -1, fn);
    } else {
        for (int s = 0; s < slabCount_; ++s) {
            const size_t first = slabStart_[s];
            SweepRange(slabLo_.data() + first, slabHi_.data() + first, slabAcross_.data() + first,
                       slabFilters_.data() + first, slabItems_.data() + first, slabCounts_[s], s,
                       fn);
        }
    }
}

template <class Fn>
void SweepSet::ForEach(Fn&& fn) const {
    for (const SweepEntry& e : sorted_) fn(e);
    for (const SweepEntry& e : large_) fn(e);
}

}  // namespace engine
