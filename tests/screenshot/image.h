#pragma once
// A screenshot read back for checks made the way a person looks at a frame:
// colours at screen points (y up from the bottom, as screen coordinates run),
// averaged over small squares, with tolerances rather than golden images.
#include <stb/stb_image.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/math.h"

namespace sky::test {

struct Image {
    int w = 0, h = 0;
    std::vector<uint8_t> px;
    bool ok() const { return w > 0; }
    Color at(int x, int y) const {
        x = std::clamp(x, 0, w - 1);
        y = std::clamp(y, 0, h - 1);
        const uint8_t* p = &px[(size_t(h - 1 - y) * size_t(w) + size_t(x)) * 4];
        return {p[0] / 255.f, p[1] / 255.f, p[2] / 255.f, 1};
    }
    static float luma(Color c) { return 0.3f * c.r + 0.59f * c.g + 0.11f * c.b; }
    float luma(int x, int y) const { return luma(at(x, y)); }
    // Mean colour over a square of half size r.
    Color mean(int x, int y, int r) const {
        Color s{0, 0, 0, 1};
        int n = 0;
        for (int dy = -r; dy <= r; ++dy)
            for (int dx = -r; dx <= r; ++dx, ++n) {
                Color c = at(x + dx, y + dy);
                s.r += c.r, s.g += c.g, s.b += c.b;
            }
        return {s.r / float(n), s.g / float(n), s.b / float(n), 1};
    }
};

// The PNG at `path`, or an image that is not ok() when there is none.
inline Image loadImage(const std::string& path) {
    Image img;
    int n = 0;
    unsigned char* data = stbi_load(path.c_str(), &img.w, &img.h, &n, 4);
    if (!data) return {};
    img.px.assign(data, data + size_t(img.w) * size_t(img.h) * 4);
    stbi_image_free(data);
    return img;
}

}  // namespace sky::test
