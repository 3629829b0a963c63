#pragma once
// The queue of routines waiting on one clock, ordered by due time.
//
// A clock only runs forward and a new wait always ends after the current time, so the queue is
// a radix heap: every timer sits in the bucket named by the highest bit in which its due time
// differs from the latest minimum taken. Adding a timer is one link into a bucket; taking the
// due timers touches only the buckets that hold them, and each timer moves down a few buckets
// in its life. Buckets are lists threaded through one node array that keeps its capacity, so a
// warm queue never allocates.

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

namespace engine::detail {

struct RoutineTimer {
    uint64_t due;  // the due time as an ordered key (see TimerQueue::Key)
    uint32_t slot;
    uint32_t generation;
};

class TimerQueue {
  public:
    TimerQueue() { heads_.fill(kNone); }

    // Maps a time onto an unsigned key with the same order (any double but NaN).
    static uint64_t Key(double t) {
        uint64_t bits;
        std::memcpy(&bits, &t, sizeof bits);
        return (bits >> 63) ? ~bits : bits | (uint64_t{1} << 63);
    }

    void Push(const RoutineTimer& t) {
        uint32_t n = free_;
        if (n == kNone) [[unlikely]] {
            n = static_cast<uint32_t>(nodes_.size());
            nodes_.emplace_back();
        } else {
            free_ = nodes_[n].next;
        }
        nodes_[n].timer = t;
        Link(n, BucketOf(t.due));
        ++size_;
    }

    // Hands every timer due at `now` (due <= now) to `take`, which returns false to keep the
    // timer for a later call.
    template <class Take>
    void TakeDue(uint64_t now, Take take) {
        uint32_t kept = kNone;
        for (;;) {
            if (heads_[0] != kNone) {
                // Bucket 0 holds due times at or before `last_`: all due, unless the clock was
                // set back below it.
                uint32_t n = heads_[0];
                heads_[0] = kNone;
                while (n != kNone) {
                    const uint32_t next = nodes_[n].next;
                    if (nodes_[n].timer.due <= now && take(nodes_[n].timer)) {
                        nodes_[n].next = free_;
                        free_ = n;
                        --size_;
                    } else {
                        nodes_[n].next = kept;
                        kept = n;
                    }
                    n = next;
                }
            }
            if (occupied_ == 0 || last_ > now || nextDue_ > now) break;
            // The next minimum is in the lowest occupied bucket; make it the reference and
            // spread that bucket over the lower ones (it empties, as all its timers now differ
            // from the reference in a lower bit, or not at all).
            const unsigned b = static_cast<unsigned>(std::countr_zero(occupied_)) + 1;
            uint64_t least = UINT64_MAX;
            for (uint32_t n = heads_[b]; n != kNone; n = nodes_[n].next)
                least = nodes_[n].timer.due < least ? nodes_[n].timer.due : least;
            nextDue_ = least;  // exact; after the spread below, still at most what is left
            if (least > now) break;
            last_ = least;
            uint32_t n = heads_[b];
            heads_[b] = kNone;
            occupied_ &= ~(uint64_t{1} << (b - 1));
            while (n != kNone) {
                const uint32_t next = nodes_[n].next;
                Link(n, BucketOf(nodes_[n].timer.due));
                n = next;
            }
        }
        // What was kept lies at or before `last_`, so it goes back to bucket 0.
        while (kept != kNone) {
            const uint32_t next = nodes_[kept].next;
            nodes_[kept].next = heads_[0];
            heads_[0] = kept;
            kept = next;
        }
    }

    // Drops the timers `stale(t)` names.
    template <class Stale>
    void Sweep(Stale stale) {
        for (unsigned b = 0; b < heads_.size(); ++b) {
            uint32_t n = heads_[b];
            heads_[b] = kNone;
            while (n != kNone) {
                const uint32_t next = nodes_[n].next;
                if (stale(nodes_[n].timer)) {
                    nodes_[n].next = free_;
                    free_ = n;
                    --size_;
                } else {
                    nodes_[n].next = heads_[b];
                    heads_[b] = n;
                }
                n = next;
            }
            if (b != 0 && heads_[b] == kNone) occupied_ &= ~(uint64_t{1} << (b - 1));
        }
        nextDue_ = 0;
    }

    size_t size() const { return size_; }

  private:
    static constexpr uint32_t kNone = UINT32_MAX;
    struct Node {
        RoutineTimer timer;
        uint32_t next;
    };

    unsigned BucketOf(uint64_t due) const {
        return due <= last_ ? 0u : 64u - static_cast<unsigned>(std::countl_zero(due ^ last_));
    }
    void Link(uint32_t n, unsigned b) {
        nodes_[n].next = heads_[b];
        heads_[b] = n;
        if (b != 0) {
            occupied_ |= uint64_t{1} << (b - 1);
            if (nodes_[n].timer.due < nextDue_) nextDue_ = nodes_[n].timer.due;
        }
    }

    std::vector<Node> nodes_;
    uint32_t free_ = kNone;  // list of unused nodes
    // Bucket 0 holds due times at or before `last_`; bucket b > 0 those whose highest bit
    // that differs from `last_` is bit b - 1 (all later than `last_`).
    std::array<uint32_t, 65> heads_;
    uint64_t occupied_ = 0;  // bit b - 1 set when bucket b > 0 holds timers
    uint64_t last_ = 0;      // the latest minimum taken
    // At most the earliest due time in buckets b > 0, so that a tick with nothing due returns
    // without looking into the buckets.
    uint64_t nextDue_ = 0;
    size_t size_ = 0;
};

}  // namespace engine::detail
