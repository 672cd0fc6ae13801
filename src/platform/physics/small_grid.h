#pragma once
// Candidate pairs among many small boxes of bounds (the bodiless fast triggers), found
// through a uniform grid in the field plane instead of a tree: each step rebuilds it
// from scratch, which costs a pass over the boxes and nothing that grows with their
// history.
#include <cstdint>
#include <vector>

#include "platform/physics/volume.h"

namespace sky::physics {

class SmallGrid {
public:
    // Fills `out` with every pair (i, j), i < j, of indices into `boxes` whose bounds
    // overlap, touching included, in no particular (but a repeatable) order.
    void pairs(const std::vector<Aabb>& boxes, std::vector<std::pair<uint32_t, uint32_t>>& out);

private:
    struct Cell {
        uint64_t key;
        uint32_t begin, end;  // range of order_ in this cell
    };
    void byDenseCells(int64_t x0, int64_t y0, int64_t nx, int64_t ny);
    void byHashedCells();
    const Cell* find(uint64_t key) const;

    std::vector<int64_t> cx_, cy_;   // each box's cell
    std::vector<uint32_t> order_;    // box indices, grouped by cell
    std::vector<Aabb> sorted_;       // boxes in the order of order_
    std::vector<Cell> cells_;        // occupied cells, in order
    std::vector<uint32_t> start_;    // dense grid: first entry of each cell, and one past
    std::vector<Cell> table_;        // hashed grid: open addressing; end == 0 is empty
    std::vector<std::pair<uint64_t, uint32_t>> keyed_;
    std::vector<uint32_t> fill_;  // dense grid: next free entry of each cell
};

}  // namespace sky::physics
