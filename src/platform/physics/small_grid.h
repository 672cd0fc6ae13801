#pragma once
// Candidate pairs among many small boxes of bounds (the bodiless fast triggers),
// found through a uniform grid instead of a tree: each step rebuilds it from scratch,
// which costs a sort of the entries and nothing that grows with their history.
#include <cstdint>
#include <vector>

#include "platform/physics/volume.h"

namespace sky::physics {

class SmallGrid {
public:
    // Fills `out` with every pair (i, j), i < j, of indices into `boxes` whose bounds
    // overlap, touching included. Ordered by i, then j.
    void pairs(const std::vector<Aabb>& boxes, std::vector<std::pair<uint32_t, uint32_t>>& out);

private:
    struct Entry {
        uint64_t key;
        uint32_t index;
    };
    struct Cell {
        uint64_t key;
        uint32_t begin, end;  // run of entries_ in this cell
    };
    const Cell* find(uint64_t key) const;

    std::vector<Entry> entries_;
    std::vector<Cell> table_;  // open addressing, size a power of two; end == 0 is empty
};

}  // namespace sky::physics
