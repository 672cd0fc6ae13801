#pragma once
// The wave director. TODO: waves arrive with the enemies; the revive already
// clears the field through it.
#include "platform/core/engine.h"
#include "platform/core/fields.h"

namespace sky {

class EnemySpawner : public ComponentOf<EnemySpawner> {
public:
    static constexpr const char* kKind = "EnemySpawner";
    static void fields(FieldList<EnemySpawner>&) {}

    void clearEnemies() {}

    // The first touch on the play field switches the waves on.
    bool Spawning() const { return spawning; }
    void Spawning(bool on) { spawning = on; }
    bool spawning = false;
};

}  // namespace sky
