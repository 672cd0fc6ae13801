#include "frontend/audio_manager.h"

namespace sky {

namespace {
RegisterComponent<AudioManager> reg;
}

void AudioManager::awake() {
    // One manager per launch: a copy brought by a reloaded scene removes itself.
    if (instance) {
        if (instance.get() != this) engine().destroy(gameObject());
        return;
    }
    instance = this;
    engine().dontDestroyOnLoad(gameObject());
}

}  // namespace sky
