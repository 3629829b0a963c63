#pragma once
// Counts heap allocations made through operator new. Link alloc_counter.cpp into a benchmark
// (or test) executable to replace the global operator new with a counting one.

#include <cstdint>

namespace bench {
uint64_t AllocationCount();
}
