#pragma once
// The engine's services: the facilities that each run of the game provides in its
// own way. Every service has one interface, in its facility's folder, and a backend
// per kind of run: the window's (SDL, OpenGL), the headless one that needs no
// display, sound card or GPU, and later the browser's. A backend is a class in its
// backend's folder; the session installs the ones its run needs into the engine,
// which owns them. Nothing in the engine layer is reached through a process-wide
// instance, so two engines can run side by side with services of their own.
#include <cstdint>

namespace sky {

class Engine;
class GameObject;

// A facility that takes part in the frame (input, physics, animation, drawing).
class EngineSystem {
public:
    virtual ~EngineSystem() = default;
    // Step 2, before the queued reports are handed to the game: a service that
    // runs on game time sends what is due by now.
    virtual void collectReports(Engine&) {}
    virtual void readInput(Engine&) {}
    virtual void physicsStep(Engine&, float /*dt*/) {}
    virtual void animate(Engine&, float /*dt*/) {}
    virtual void draw(Engine&) {}
    virtual void objectDestroyed(Engine&, GameObject&) {}
    virtual void sceneUnloaded(Engine&) {}
};

// One slot per service. A service's interface names its slot as `kSlot`.
enum class ServiceSlot : uint8_t {
    Input,    // input::Input: touches and the back key (fed by the window or the script)
    Physics,  // PhysicsSystem: the colliders' world
    Audio,    // audio::AudioOut: the sound output (a device, or silence)
    Render,   // render::RenderSystem: gathers and draws each frame (none when headless)
    Ui,       // UiLayer: layout, hit test and buttons of the UI
    Anim,     // the animation step: controllers advance and fire their clip events
    Ads,      // the advertising service, to come
    Count
};

}  // namespace sky
