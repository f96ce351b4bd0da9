// Counts the C++ allocations of the benchmark programs: operator new is
// replaced here (on malloc), so a benchmark can tell how many allocations
// a stretch of library code made, and so that "nothing allocates in the
// colour step" is measured, not assumed.
#pragma once

#include <cstdint>

namespace vorlix::bench {

// Allocations through operator new (every form) since the program started.
std::uint64_t allocations_so_far();

}  // namespace vorlix::bench
