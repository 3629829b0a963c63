#pragma once
// The broadphase: world boxes kept sorted along one axis (sweep and prune).
//
// Entries are sorted by their lower bound on the axis, and reach_[i] is the largest upper bound
// among the first i + 1 entries, so a query's first candidate is the first entry whose reach is at
// least the query's lower bound, and the query stops at the first entry that starts beyond it. That
// first candidate is found without a binary search (whose branches a stream of queries mispredicts
// half the time): the reach is cut into cells of equal length, each knowing its first entry, and
// the scan starts from the cell before the query's, testing a few entries more instead of stepping
// to the exact one. A query away from every entry (the box around the whole set) returns at once. A
// few entries much longer than the rest (a long ground trigger, a finish zone) would stretch every
// scan, so a set used for queries only keeps those longer than a multiple of the median in a
// separate short list that every query checks.
//
// Changes are staged (Refresh to update or drop, Add to insert) and take effect at Commit, which
// re-sorts with an insertion sort: cheap when entries moved little since the last commit, and
// replaced by a full sort when too many moved far. Buffers are reused, so a set of steady size
// allocates nothing.
//
// Pairs within a set, and the candidates of a query, come from packed copies of the bounds (one
// array per coordinate), tested four at a time in vector lanes without branches. A large set spread
// over a plane (thousands of movers on a field) would still meet many candidates that overlap on
// the sweep axis only, so Commit also cuts such a set into slabs across a second axis; each slab is
// swept on its own and a pair is reported by the slab holding the larger of its two lower bounds on
// that axis, which both entries lie in, so once.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "engine/physics/shapes.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
    // Room for `count` entries in every buffer, so that a set growing up to that size
    // allocates nothing (slabs holding entries that span several of them aside).
    void Reserve(size_t count);

    // Every entry whose bounds overlap `box`.
    template <class Fn>
    void Query(const Aabb& box, Fn&& fn) const;
    // Every pair of entries whose bounds overlap and whose filters allow it, each pair once
    // (for a set made for pairs). As in Refresh, ahead(entry) announces each entry a little
    // before its pairs come.
    template <class Fn, class Ahead>
    void ForEachPair(Fn&& fn, Ahead&& ahead) const;
    template <class Fn>
    void ForEach(Fn&& fn) const;

  private:
    static constexpr size_t kBatch = 4;

    // The bounds on the other two axes (u, v): min u, min v, max u, max v.
    struct Across {
        float minU, minV, maxU, maxV;
    };
    // Copies of entries' bounds, one array per coordinate, so that kBatch entries are tested
    // against one box in a few vector instructions. Each run of copies is followed by kBatch
    // sentinels, which start at infinity and meet nothing, so a batch may run past the end.
    struct Packed {
        std::vector<float> lo, hi, minU, minV, maxU, maxV;
        std::vector<uint32_t> filters;

        void Resize(size_t n);
        void Reserve(size_t n);
        void Set(size_t i, float low, float high, const Across& a, uint32_t filter);
        void CopyFrom(const Packed& from, size_t i, size_t at);
        void SetSentinel(size_t i);
        Across AcrossAt(size_t i) const { return {minU[i], minV[i], maxU[i], maxV[i]}; }
        // Bit k: entry at + k overlaps [low, high] on the sweep axis and `box` across.
        unsigned Overlapping(size_t at, float low, float high, const Across& box) const;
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
    // An entry at or before the first whose reach is at least `lo`, none of those before it
    // reaching `lo`.
    size_t FirstReaching(float lo) const;
    void RecomputeLargeLength();
    void Repartition();
    void BuildSweepCopies();
    void BuildSlabs();
    int SlabOf(float value) const;
    // Sweeps `count` packed entries from `first`, sorted on the sweep axis; `items` maps each
    // back to its place in sorted_, or is null when they are sorted_ itself.
    template <class Fn, class Ahead>
    void SweepRange(const Packed& packed, size_t first, const uint32_t* items, size_t count,
                    int slab, Fn& fn, Ahead& ahead) const;
    static constexpr size_t kAhead = 8;

    std::vector<SweepEntry> sorted_;
    std::vector<float> reach_;
    // reachCells_[c]: the first entry whose reach is at least reachOrigin_ + c * reachWidth_;
    // empty when the reach does not span a finite length. Built by the first query after a
    // commit, so that a set that is only swept for pairs never pays for them.
    mutable std::vector<uint32_t> reachCells_;
    mutable float reachOrigin_ = 0.0f;
    mutable float reachScale_ = 0.0f;  // cells per unit
    mutable bool reachCellsStale_ = true;
    // Copies of sorted_, for sweeps and queries.
    Packed packed_;
    // The box around every entry as of the last commit: a query elsewhere meets nothing.
    Aabb extent_;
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
    Packed slabPacked_;
    int slabCount_ = 1;
    bool slabOnU_ = true;
    float slabOrigin_ = 0.0f;
    float slabScale_ = 0.0f;  // slabs per unit
    float largeLength_ = std::numeric_limits<float>::infinity();
    size_t addsSinceMedian_ = 0;
    bool findsPairs_;
    bool resortAll_ = false;
    int axis_ = 2;
    int u_ = 0;  // the other two axes
    int v_ = 1;
};

template <class Keep, class Ahead>
void SweepSet::Refresh(Keep&& keep, Ahead&& ahead) {
    // The owners of a large set lie all over memory, in another order than the entries: each
    // is announced to `ahead` a few entries before `keep` reads it, so that its fetch overlaps
    // the work on the entries between.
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
    if (Size() == 0 || !Overlaps(extent_, box)) return;
    const float lo = Coord(box.min, axis_);
    const float hi = Coord(box.max, axis_);
    const Across across{Coord(box.min, u_), Coord(box.min, v_), Coord(box.max, u_),
                        Coord(box.max, v_)};
    // kBatch candidates at a time without branches (as in SweepRange): a candidate that starts
    // before the box's end may still end before its start, or miss it across, and such tests
    // mispredict half the time when taken one by one.
    for (size_t i = FirstReaching(lo);; i += kBatch) {
        for (unsigned hits = packed_.Overlapping(i, lo, hi, across); hits != 0; hits &= hits - 1) {
            fn(sorted_[i + size_t(__builtin_ctz(hits))]);
        }
        if (!(packed_.lo[i + kBatch - 1] <= hi)) break;  // sorted: the rest start later still
    }
    for (const SweepEntry& e : large_) {
        if (Overlaps(e.bounds, box)) fn(e);
    }
}

inline size_t SweepSet::FirstReaching(float lo) const {
    if (reachCellsStale_) BuildReachCells();
    if (reachCells_.empty()) {
        return static_cast<size_t>(std::lower_bound(reach_.begin(), reach_.end(), lo) -
                                   reach_.begin());
    }
    const float cell = (lo - reachOrigin_) * reachScale_;
    if (!(cell > 1.0f)) return 0;  // near the first reach (or not a number: scan from the start)
    // One cell early, so that the cell's start lies at or before `lo` however it rounds; the
    // query's own test skips the few entries ahead of the exact first one.
    const float last = float(reachCells_.size() - 1);
    size_t i = reachCells_[size_t(std::min(cell - 1.0f, last))];
    while (i > 0 && reach_[i - 1] >= lo) --i;  // only where coordinates dwarf the cells
    return i;
}

inline int SweepSet::SlabOf(float value) const {
    const float s = (value - slabOrigin_) * slabScale_;
    if (!(s > 0.0f)) return 0;
    return s >= float(slabCount_) ? slabCount_ - 1 : int(s);
}

inline unsigned SweepSet::Packed::Overlapping(size_t at, float low, float high,
                                              const Across& box) const {
    using Lanes = float __attribute__((vector_size(16)));
    using LaneBits = int32_t __attribute__((vector_size(16)));
    static_assert(kBatch == 4, "one vector of four lanes per batch");
    auto load = [at](const std::vector<float>& column) {
        Lanes lanes;
        std::memcpy(&lanes, column.data() + at, sizeof lanes);
        return lanes;
    };
    const LaneBits hit = (load(lo) <= high) & (load(hi) >= low) & (load(minU) <= box.maxU) &
                         (load(maxU) >= box.minU) & (load(minV) <= box.maxV) &
                         (load(maxV) >= box.minV);
#if defined(__SSE2__)
    return unsigned(_mm_movemask_ps(reinterpret_cast<__m128>(hit)));
#else
    return (unsigned(hit[0]) & 1u) | (unsigned(hit[1]) & 2u) | (unsigned(hit[2]) & 4u) |
           (unsigned(hit[3]) & 8u);
#endif
}

template <class Fn, class Ahead>
void SweepSet::SweepRange(const Packed& packed, size_t first, const uint32_t* items, size_t count,
                          int slab, Fn& fn, Ahead& ahead) const {
    // Candidates are tested kBatch at a time without branches: most entries meet one or two,
    // and a loop that stops at a varying count mispredicts its exit every time.
    const size_t end = first + count;
    auto entry = [&](size_t at) -> const SweepEntry& {
        return sorted_[items ? items[at - first] : at];
    };
    for (size_t x = first; x < std::min(end, first + kAhead); ++x) ahead(entry(x));
    for (size_t x = first; x < end; ++x) {
        if (x + kAhead < end) ahead(entry(x + kAhead));
        const float low = packed.lo[x];
        const float high = packed.hi[x];
        const Across a = packed.AcrossAt(x);
        const uint32_t filter = packed.filters[x];
        for (size_t y = x + 1;; y += kBatch) {
            for (unsigned hits = packed.Overlapping(y, low, high, a); hits != 0; hits &= hits - 1) {
                const size_t j = y + size_t(__builtin_ctz(hits));
                if (!SweepEntry::Pairable(filter, packed.filters[j])) continue;
                if (slab >= 0) {
                    const float lower = slabOnU_ ? std::max(a.minU, packed.minU[j])
                                                 : std::max(a.minV, packed.minV[j]);
                    if (SlabOf(lower) != slab) continue;  // reported by the other slab
                }
                fn(entry(x), entry(j));
            }
            if (!(packed.lo[y + kBatch - 1] <= high)) break;  // sorted: the rest start later
        }
    }
}

template <class Fn, class Ahead>
void SweepSet::ForEachPair(Fn&& fn, Ahead&& ahead) const {
    if (slabCount_ <= 1) {
        SweepRange(packed_, 0, nullptr, sorted_.size(), -1, fn, ahead);
    } else {
        for (int s = 0; s < slabCount_; ++s) {
            SweepRange(slabPacked_, slabStart_[s], slabItems_.data() + slabStart_[s],
                       slabCounts_[s], s, fn, ahead);
        }
    }
}

template <class Fn>
void SweepSet::ForEach(Fn&& fn) const {
    for (const SweepEntry& e : sorted_) fn(e);
    for (const SweepEntry& e : large_) fn(e);
}

}  // namespace engine
