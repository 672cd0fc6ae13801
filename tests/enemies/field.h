#pragma once
// A small game field built in code for the enemy, director and arena tests: the
// main camera of the endless scene, the game manager with its debris and shield
// templates, the wave director, HUD and audio singletons, a ship with its weapon,
// and enemy templates made the way the game's data makes them. Values are the
// classes' defaults unless a test changes them.
#include <functional>
#include <sstream>
#include <string>

#include "enemies/enemy.h"
#include "enemies/enemy_dead.h"
#include "enemies/enemy_shield.h"
#include "frontend/audio_manager.h"
#include "game/game_manager.h"
#include "hud/gui_script.h"
#include "platform/anim/animator.h"
#include "platform/audio/audio_source.h"
#include "platform/core/engine.h"
#include "platform/physics/components.h"
#include "platform/prefs/prefs.h"
#include "platform/render/camera.h"
#include "platform/render/renderers.h"
#include "player/buffs.h"
#include "player/player.h"
#include "player/player_attack.h"
#include "waves/enemy_spawner.h"

namespace sky::test {

struct Field {
    MemoryPrefs store;
    Engine e;
    std::ostringstream trace;
    Camera* cam = nullptr;
    GameManager* gm = nullptr;
    EnemySpawner* spawner = nullptr;
    GUIscript* gui = nullptr;
    AudioManager* audio = nullptr;
    Player* player = nullptr;
    PlayerAttack* attack = nullptr;
    Template enemyT, goldT, shieldT, debrisT;

    explicit Field(uint64_t seed = 7) {
        e.seed(seed);
        e.setPrefs(&store);
        e.trace().setSink(&trace);
        GameObject* camObj = e.create("Main Camera");
        camObj->tag = "MainCamera";
        camObj->localPosition = {0, 7.5f, -10};
        cam = camObj->addComponent<Camera>();
        cam->fieldOfView = 100.4f;

        enemyT = proto("enemy", [](GameObject* o) { cube(o, false); });
        goldT = proto("enemyGold", [](GameObject* o) { cube(o, true); });
        shieldT = proto("enemyShield", [](GameObject* o) {
            o->addComponent<EnemyShield>()->shieldMaterial.color = {0.4f, 0.8f, 1, 0.5f};
            o->addComponent<MeshRenderer>();
        });
        debrisT = proto("enemyDead", [this](GameObject* o) {
            o->tag = "point";
            o->addComponent<EnemyDead>();
            for (float x : {-0.25f, 0.25f}) {
                GameObject* p = e.createPrototype("piece", o);
                p->tag = "point";
                p->localPosition = {x, 0, 0};
                p->localScale = {0.4f, 0.4f, 0.4f};
                p->addComponent<BoxCollider>()->isTrigger = true;
                p->addComponent<Rigidbody>();
                p->addComponent<MeshRenderer>();
            }
        });

        GameObject* spawnerObj = e.create("Spawner");
        spawner = spawnerObj->addComponent<EnemySpawner>();
        spawner->enemy = enemyT;
        spawner->enemyGold = goldT;
        gm = e.create("GameManager")->addComponent<GameManager>();
        gm->enemyDead = debrisT;
        gm->playerDead = debrisT;
        gm->enemyShield = shieldT;
        gm->spawner = spawner;
        gui = e.create("Canvas")->addComponent<GUIscript>();
        GameObject* audioObj = e.create("AudioManager");
        audioObj->addComponent<AudioSource>();  // the manager takes it as its effects source
        audio = audioObj->addComponent<AudioManager>();
        audio->explode = {"explosion"};
        audio->hit = {"hit"};

        GameObject* ship = e.create("Player");
        ship->tag = "player";
        attack = ship->addComponent<PlayerAttack>();
        ship->addComponent<Buffs>();
        player = ship->addComponent<Player>();
        frames(1);
    }

    // A plain or gold cube as the templates make it: collider, body without gravity,
    // mesh and hit animation.
    static void cube(GameObject* o, bool gold) {
        o->tag = "enemy";
        auto* en = o->addComponent<Enemy>();
        en->gold = gold;
        o->addComponent<BoxCollider>();
        auto* rb = o->addComponent<Rigidbody>();
        rb->useGravity = false;
        rb->freezePositionZ = true;
        o->addComponent<MeshRenderer>()->material.color = gold ? Color{1, 0.8f, 0.2f, 1} : Color{1, 0.2f, 0.4f, 1};
        o->addComponent<Animator>();
    }

    Template proto(const std::string& name, const std::function<void(GameObject*)>& build) {
        GameObject* o = e.createPrototype(name);
        build(o);
        e.addTemplate({o->ref(), name});
        return e.findTemplate(name);
    }

    void frames(int n, float dt = 1.f / 60) {
        for (int i = 0; i < n; ++i) e.frame(dt);
    }
    // Runs frames until `seconds` of game time have passed.
    void run(double seconds) {
        double end = e.time() + seconds;
        while (e.time() + 1e-9 < end) e.frame(1.f / 60);
    }

    // An enemy made by the director, started, at the given place.
    Enemy* spawnEnemy(Vec3 at = {0, 5, 0}, const Template* t = nullptr) {
        GameObject* g = spawner->createEnemy(at, t ? *t : enemyT);
        Enemy* en = g->getComponent<Enemy>();
        frames(1);
        return en;
    }

    // Sounds as the trace shows them.
    int hits() const { return traceCount("\"clip\":\"hit\""); }
    int explosions() const { return traceCount("\"clip\":\"explosion\""); }

    int traceCount(const std::string& needle) const {
        int n = 0;
        std::string s = trace.str();
        for (size_t at = s.find(needle); at != std::string::npos; at = s.find(needle, at + 1)) ++n;
        return n;
    }
};

}  // namespace sky::test
