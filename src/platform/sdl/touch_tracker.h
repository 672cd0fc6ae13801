#pragma once
// Turns raw finger and mouse events into the touches of a frame, each with its
// phase, the way the game reads them: a finger that went down since the last frame
// has begun, one that moved has moved, one held still is stationary, one lifted is
// ended (reported in one frame, then gone). No SDL here: tests drive it directly.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace sky::sdl {

enum class TouchPhase : uint8_t { Began, Moved, Stationary, Ended, Canceled };

struct FrameTouch {
    int finger = 0;
    TouchPhase phase = TouchPhase::Began;
    float x = 0, y = 0;  // play-area pixels, origin bottom left, y up
};

// Where the window's pointer events go, as they arrive. `finger` is stable while
// the finger is down: the mouse is -1, touch-screen fingers count from 1.
class TouchSink {
public:
    virtual ~TouchSink() = default;
    virtual void down(int finger, float x, float y) = 0;
    virtual void move(int finger, float x, float y) = 0;
    virtual void up(int finger, float x, float y) = 0;
    // The window lost the fingers (focus gone, the system took the touch).
    virtual void cancelAll() = 0;
};

class TouchTracker final : public TouchSink {
public:
    void down(int finger, float x, float y) override;
    void move(int finger, float x, float y) override;
    void up(int finger, float x, float y) override;
    void cancelAll() override;

    // The touches of the frame now starting, first finger first, in the order they
    // went down. A tap that went down and up between two frames still shows as
    // began in this frame and as ended in the next.
    void frame(std::vector<FrameTouch>& out);
    size_t fingersDown() const;

private:
    struct Finger {
        int id;
        float x, y;
        bool reported = false;  // has been seen by a frame at least once
        bool moved = false;
        bool lifted = false;
        bool canceled = false;
    };
    Finger* find(int id);
    std::vector<Finger> fingers_;
};

}  // namespace sky::sdl
