#pragma once
// The screen the game is drawn on, in pixels of the play area, and the reference
// screen it is laid out for: a portrait phone of 540x960. The UI's positions and
// sizes are given on the reference screen and scale with the real one.
namespace sky {

inline constexpr int kReferenceWidth = 540, kReferenceHeight = 960;

struct ScreenSize {
    int width = kReferenceWidth, height = kReferenceHeight;
    float aspect() const { return height > 0 ? float(width) / float(height) : 1.f; }
};

inline constexpr ScreenSize kReferenceScreen{};

// How much one reference pixel is on `screen`, across and up.
struct ScreenScale {
    float x = 1, y = 1;
};
inline ScreenScale referenceScale(ScreenSize screen) {
    return {float(screen.width) / float(kReferenceWidth), float(screen.height) / float(kReferenceHeight)};
}

}  // namespace sky
