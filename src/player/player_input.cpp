#include "player/player_input.h"

#include "game/game_manager.h"
#include "game/scene_loader.h"
#include "platform/input/input.h"
#include "player/player_attack.h"
#include "waves/enemy_spawner.h"

namespace sky {

namespace {
RegisterComponent<PlayerInput> reg;
}

void PlayerInput::awake() { attack = gameObject()->getComponent<PlayerAttack>(); }

void PlayerInput::start() { touchPos = gameObject()->position(); }

bool PlayerInput::checkUIraycast() const {
    const input::Input& in = input::Input::of(engine());
    if (in.touchCount() == 0) return false;
    const input::Touch& t = in.touch(0);
    return in.uiHit(t.x, t.y);
}

void PlayerInput::update() {
    GameManager* gm = GameManager::instance.get();
    // While paused nothing is read, not even the back key.
    if (gm && gm->Paused()) return;
    const input::Input& in = input::Input::of(engine());
    if (in.touchCount() > 0) {
        // Only the first finger counts; a cancelled one is handled like a moving one.
        const input::Touch t = in.touch(0);
        if (t.phase != input::TouchPhase::Ended) {
            // A finger on a button is the UI's; the back key waits for the next frame.
            if (checkUIraycast()) return;
            if (!gameStarted) {
                if (gm)
                    if (EnemySpawner* sp = gm->Spawner().get()) sp->Spawning(true);
                gameStarted = true;
            }
            if (PlayerAttack* a = attack.get()) a->shoot();
            touchPos = in.screenToWorldPoint({t.x, t.y, kTouchDepth}) + Vec3{0, 1, 0};
            if (t.phase == input::TouchPhase::Began) {
                touchStartPos = touchPos;
                TouchStarted.raise();
            }
        }
    }
    if (in.backKeyDown())
        if (SceneLoader* loader = SceneLoader::instance.get()) loader->loadScene(0);
}

}  // namespace sky
