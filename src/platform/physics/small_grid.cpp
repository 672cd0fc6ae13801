#include "platform/physics/small_grid.h"

#include <algorithm>
#include <cmath>

namespace sky::physics {

namespace {

// 21 bits per axis, cell coordinates clamped to that range. Clamping only merges far
// cells, which adds candidates and never loses one.
constexpr int64_t kHalfRange = int64_t(1) << 20;

int64_t cellCoord(float v, float inv) {
    double c = std::floor(double(v) * inv);
    if (!(c > double(-kHalfRange))) return -kHalfRange;  // also NaN
    if (c > double(kHalfRange - 1)) return kHalfRange - 1;
    return int64_t(c);
}

uint64_t pack(int64_t x, int64_t y, int64_t z) {
    return (uint64_t(x + kHalfRange) << 42) | (uint64_t(y + kHalfRange) << 21) | uint64_t(z + kHalfRange);
}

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
    if (boxes.size() < 2) return;

    // A cell as large as the largest box: a box's minimum corner fixes its cell, and two
    // boxes can overlap only if their cells are neighbours (or the same).
    float size = 1e-4f;
    for (const Aabb& b : boxes)
        size = std::max({size, b.max.x - b.min.x, b.max.y - b.min.y, b.max.z - b.min.z});
    // A little larger still, so that rounding in the cell arithmetic never puts an
    // overlapping pair two cells apart.
    size *= 1.01f;
    float inv = 1.0f / size;

    entries_.clear();
    entries_.reserve(boxes.size());
    for (uint32_t i = 0; i < boxes.size(); ++i) {
        const Vec3& m = boxes[i].min;
        entries_.push_back({pack(cellCoord(m.x, inv), cellCoord(m.y, inv), cellCoord(m.z, inv)), i});
    }
    std::sort(entries_.begin(), entries_.end(),
              [](const Entry& a, const Entry& b) { return a.key != b.key ? a.key < b.key : a.index < b.index; });

    size_t cap = 16;
    while (cap < boxes.size() * 2) cap <<= 1;
    table_.assign(cap, Cell{0, 0, 0});
    std::vector<Cell> runs;
    for (uint32_t b = 0; b < entries_.size();) {
        uint32_t e = b;
        while (e < entries_.size() && entries_[e].key == entries_[b].key) ++e;
        Cell c{entries_[b].key, b, e};
        runs.push_back(c);
        size_t mask = cap - 1;
        size_t h = mix(c.key) & mask;
        while (table_[h].end != 0) h = (h + 1) & mask;
        table_[h] = c;
        b = e;
    }

    // The 13 neighbour offsets that come after (0, 0, 0), so that each pair of cells
    // is visited once.
    static const int kOff[13][3] = {{0, 0, 1},  {0, 1, -1},  {0, 1, 0},  {0, 1, 1},  {1, -1, -1},
                                    {1, -1, 0}, {1, -1, 1},  {1, 0, -1}, {1, 0, 0},  {1, 0, 1},
                                    {1, 1, -1}, {1, 1, 0},   {1, 1, 1}};
    auto consider = [&](uint32_t i, uint32_t j) {
        if (touch(boxes[i], boxes[j])) out.emplace_back(std::min(i, j), std::max(i, j));
    };
    for (const Cell& c : runs) {
        for (uint32_t p = c.begin; p < c.end; ++p)
            for (uint32_t q = p + 1; q < c.end; ++q) consider(entries_[p].index, entries_[q].index);
        int64_t x = int64_t(c.key >> 42) - kHalfRange;
        int64_t y = int64_t((c.key >> 21) & ((uint64_t(1) << 21) - 1)) - kHalfRange;
        int64_t z = int64_t(c.key & ((uint64_t(1) << 21) - 1)) - kHalfRange;
        for (const auto& o : kOff) {
            int64_t nx = x + o[0], ny = y + o[1], nz = z + o[2];
            if (nx < -kHalfRange || nx >= kHalfRange || ny < -kHalfRange || ny >= kHalfRange ||
                nz < -kHalfRange || nz >= kHalfRange)
                continue;
            const Cell* n = find(pack(nx, ny, nz));
            if (!n) continue;
            for (uint32_t p = c.begin; p < c.end; ++p)
                for (uint32_t q = n->begin; q < n->end; ++q) consider(entries_[p].index, entries_[q].index);
        }
    }
    std::sort(out.begin(), out.end());
}

}  // namespace sky::physics
