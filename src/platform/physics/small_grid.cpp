#include "platform/physics/small_grid.h"

#include <algorithm>
#include <cmath>

namespace sky::physics {

namespace {

// Cells on x and y only: the game happens in the field plane, and boxes that share a
// cell but not a depth are told apart by the bounds test. Cell coordinates are clamped
// to 32 bits; clamping only merges far cells, which adds candidates and loses none.
constexpr int64_t kHalfRange = int64_t(1) << 31;

int64_t cellCoord(float v, float inv) {
    double c = std::floor(double(v) * double(inv));
    if (!(c > double(-kHalfRange))) return -kHalfRange;  // also NaN
    if (c > double(kHalfRange - 1)) return kHalfRange - 1;
    return int64_t(c);
}

uint64_t pack(int64_t x, int64_t y) { return (uint64_t(x + kHalfRange) << 32) | uint64_t(y + kHalfRange); }

uint64_t mix(uint64_t k) {
    k ^= k >> 33;
    k *= 0xff51afd7ed558ccdULL;
    k ^= k >> 33;
    return k;
}

bool touch(const Aabb& a, const Aabb& b) {
    return a.min.x <= b.max.x && b.min.x <= a.max.x && a.min.y <= b.max.y && b.min.y <= a.max.y &&
           a.min.z <= b.max.z && b.min.z <= a.max.z;
}

// The four neighbour offsets that come after (0, 0), so that each pair of cells is
// visited once.
constexpr int kOff[4][2] = {{0, 1}, {1, -1}, {1, 0}, {1, 1}};

}  // namespace

const SmallGrid::Cell* SmallGrid::find(uint64_t key) const {
    size_t mask = table_.size() - 1;
    for (size_t h = mix(key) & mask;; h = (h + 1) & mask) {
        const Cell& c = table_[h];
        if (c.end == 0) return nullptr;
        if (c.key == key) return &c;
    }
}

void SmallGrid::pairs(const std::vector<Aabb>& boxes, std::vector<std::pair<uint32_t, uint32_t>>& out) {
    out.clear();
    size_t n = boxes.size();
    if (n < 2) return;

    // A cell as large as the largest box: a box's minimum corner fixes its cell, and two
    // boxes can overlap only if their cells are neighbours (or the same). A little larger
    // still, so that rounding in the cell arithmetic never puts an overlapping pair two
    // cells apart.
    float extent = 1e-4f;
    for (const Aabb& b : boxes) extent = std::max({extent, b.max.x - b.min.x, b.max.y - b.min.y});
    float inv = 1.0f / (extent * 1.01f);

    cx_.resize(n);
    cy_.resize(n);
    int64_t x0 = kHalfRange, x1 = -kHalfRange, y0 = kHalfRange, y1 = -kHalfRange;
    for (size_t i = 0; i < n; ++i) {
        cx_[i] = cellCoord(boxes[i].min.x, inv);
        cy_[i] = cellCoord(boxes[i].min.y, inv);
        x0 = std::min(x0, cx_[i]), x1 = std::max(x1, cx_[i]);
        y0 = std::min(y0, cy_[i]), y1 = std::max(y1, cy_[i]);
    }
    // A dense grid when the boxes fill their area (the usual case); a hashed one when
    // stragglers far away would make it mostly empty.
    int64_t nx = x1 - x0 + 1, ny = y1 - y0 + 1;
    if (nx <= int64_t(16 * n) && ny <= int64_t(16 * n) && nx * ny <= int64_t(16 * n) + 64)
        byDenseCells(x0, y0, nx, ny);
    else
        byHashedCells();

    sorted_.resize(n);
    for (size_t k = 0; k < n; ++k) sorted_[k] = boxes[order_[k]];
    auto consider = [&](uint32_t p, uint32_t q) {
        if (!touch(sorted_[p], sorted_[q])) return;
        uint32_t i = order_[p], j = order_[q];
        out.emplace_back(std::min(i, j), std::max(i, j));
    };
    bool dense = !start_.empty();
    for (const Cell& c : cells_) {
        for (uint32_t p = c.begin; p < c.end; ++p)
            for (uint32_t q = p + 1; q < c.end; ++q) consider(p, q);
        int64_t x = int64_t(c.key >> 32) - kHalfRange;
        int64_t y = int64_t(c.key & 0xffffffffULL) - kHalfRange;
        for (const auto& o : kOff) {
            int64_t ux = x + o[0], uy = y + o[1];
            uint32_t b, e;
            if (dense) {
                if (ux < x0 || ux >= x0 + nx || uy < y0 || uy >= y0 + ny) continue;
                size_t idx = size_t((uy - y0) * nx + (ux - x0));
                b = start_[idx], e = start_[idx + 1];
            } else {
                if (ux >= kHalfRange || uy < -kHalfRange || uy >= kHalfRange) continue;
                const Cell* m = find(pack(ux, uy));
                if (!m) continue;
                b = m->begin, e = m->end;
            }
            for (uint32_t p = c.begin; p < c.end; ++p)
                for (uint32_t q = b; q < e; ++q) consider(p, q);
        }
    }
}

// Counting sort of the boxes by cell: two passes, no comparisons.
void SmallGrid::byDenseCells(int64_t x0, int64_t y0, int64_t nx, int64_t ny) {
    size_t n = cx_.size(), cells = size_t(nx * ny);
    start_.assign(cells + 1, 0);
    for (size_t i = 0; i < n; ++i) ++start_[size_t((cy_[i] - y0) * nx + (cx_[i] - x0)) + 1];
    for (size_t c = 0; c < cells; ++c) start_[c + 1] += start_[c];
    order_.resize(n);
    fill_.assign(start_.begin(), start_.end() - 1);
    for (size_t i = 0; i < n; ++i) order_[fill_[size_t((cy_[i] - y0) * nx + (cx_[i] - x0))]++] = uint32_t(i);
    cells_.clear();
    for (size_t c = 0; c < cells; ++c)
        if (start_[c + 1] > start_[c]) {
            int64_t x = x0 + int64_t(c % size_t(nx)), y = y0 + int64_t(c / size_t(nx));
            cells_.push_back({pack(x, y), start_[c], start_[c + 1]});
        }
}

void SmallGrid::byHashedCells() {
    size_t n = cx_.size();
    start_.clear();
    keyed_.resize(n);
    for (size_t i = 0; i < n; ++i) keyed_[i] = {pack(cx_[i], cy_[i]), uint32_t(i)};
    std::sort(keyed_.begin(), keyed_.end());
    order_.resize(n);
    for (size_t i = 0; i < n; ++i) order_[i] = keyed_[i].second;
    size_t cap = 16;
    while (cap < n * 2) cap <<= 1;
    table_.assign(cap, Cell{0, 0, 0});
    cells_.clear();
    for (uint32_t b = 0; b < n;) {
        uint32_t e = b;
        while (e < n && keyed_[e].first == keyed_[b].first) ++e;
        Cell c{keyed_[b].first, b, e};
        cells_.push_back(c);
        size_t h = mix(c.key) & (cap - 1);
        while (table_[h].end != 0) h = (h + 1) & (cap - 1);
        table_[h] = c;
        b = e;
    }
}

}  // namespace sky::physics
