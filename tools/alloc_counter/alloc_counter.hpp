#pragma once
// Counts heap allocations made through operator new. Linking the `alloc_counter` object
// library into a benchmark or test program replaces its global operator new with a counting one.

#include <cstdint>

namespace alloc_counter {
uint64_t AllocationCount();
}
