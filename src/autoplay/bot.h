#pragma once
// A simple player for long simulated games: it keeps one finger on the screen, so
// the ship fires all the time, and drags the ship under the cube it means to shoot
// while keeping out of the way of everything coming down at it.
//
// It is honest: it looks only at what is drawn on the screen (the ship and the
// cubes and enemy bullets the renderer shows, where the camera shows them),
// estimates their motion from one frame to the next as an eye would, and acts only
// through the touch input a person's finger uses. It reads no game state.
//
// It decides at the end of each frame's logic and puts its finger where it wants it for
// the next frame, so it plays the same whatever the order of the engine's systems.
#include <cstdint>
#include <vector>

#include "platform/core/engine.h"

namespace sky::autoplay {

class Bot final : public EngineSystem {
public:
    explicit Bot(Engine& e);
    ~Bot() override;
    Bot(const Bot&) = delete;
    Bot& operator=(const Bot&) = delete;

    void setEnabled(bool on);
    bool enabled() const { return enabled_; }

    // EngineSystem
    void animate(Engine& e, float dt) override;
    void sceneUnloaded(Engine& e) override;

    // What the bot saw of one thing on the screen.
    struct Seen {
        uint64_t id = 0;
        Vec3 pos, vel;
        float half = 0.5f;  // half its width on the field, from its drawn size
        bool shootable = true;  // a cube, not an enemy bullet (those are only dodged)
    };

private:
    void look(Engine& e);
    // The best place to head for in the row at height `row`, and what it costs there.
    struct Choice {
        float x = 0, cost = 0;
    };
    Choice chooseX(float shipX, float row);
    // What each thing seen means for the row at `shipY`, worked out once for
    // the places weighed in it; `danger` then prices heading for `targetX`.
    void weighRow(float shipY);
    float danger(float shipX, float targetX) const;
    struct Passing {
        float t1, t2;    // when it enters and leaves the row
        float xlo, xhi;  // what it sweeps across meanwhile
        float clear;     // how far off the ship must be
    };
    std::vector<Passing> passing_;
    std::vector<float> beside_;  // x of the cubes level with the ship
    void moveFinger(Vec3 shipPos, Vec3 destination);

    Engine& e_;
    bool enabled_ = false;
    // The finger: down or not, where it is on the screen, and where the drag began
    // (the finger's world point and the ship's position then).
    bool down_ = false;
    bool regrip_ = false;
    Vec3 finger_;
    Vec3 gripWorld_, gripShip_;
    // The ship as seen, and the fastest it has been seen to move.
    bool shipSeen_ = false;
    Vec3 ship_, shipLast_;
    float shipSpeed_ = 4;
    std::vector<Seen> seen_, last_;
    std::vector<Vec3> own_;      // the ship's bullets as last seen
    std::vector<float> slopes_;  // sideways per unit up of each way they fly
    uint64_t target_ = 0;  // the cube being shot at, kept until it is gone or too close
    float row_ = -3;       // the height the ship keeps to
    double lastTime_ = 0;
};

}  // namespace sky::autoplay
