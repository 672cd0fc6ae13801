#pragma once
// Moves the ship by relative drag: while a finger is down the ship heads for the
// point as far from where the ship was when the drag began as the finger is from
// where the drag began, at a limited speed, held inside a rectangle.
//
// WARNING: the ship's template lists this component before PlayerInput, so its frame
// tick (the clamp) runs before the input's. A physics tick may leave the ship up to
// one step beyond the edge; the volley fired and the drag start taken in the input's
// frame tick must see the ship where the frame shows it, at the edge.
#include "platform/core/engine.h"
#include "platform/core/fields.h"

namespace sky {

class Player;
class PlayerInput;

class PlayerController : public ComponentOf<PlayerController> {
public:
    static constexpr const char* kKind = "PlayerController";
    static void define(Kind<PlayerController>& f);

    Ref<PlayerInput> input;   // scene-set
    float playerSpeed = 5;    // scene-set, world units per second
    Ref<Player> player;
    Vec3 moveStartPos;        // the ship's position when the current drag began
    Vec3 destination;

    void awake() override;
    void start() override;
    void fixedUpdate() override;
    void update() override;

    // The ship stands still where it is.
    void resetMovement();
    // Clamps the ship into its rectangle.
    void checkEdges();

private:
    void touchStarted();
};

}  // namespace sky
