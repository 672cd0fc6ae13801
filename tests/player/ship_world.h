#pragma once
// A small game scene built in code: the main camera of the endless scene, the game
// manager with its debris templates, the HUD and loader singletons, a bullet
// template, and the ship made from a template so its creation hooks run the way
// they do in a game. Values are the defaults of the ship's classes unless a test
// changes them.
#include <string>
#include <vector>

#include "ads/ad_manager.h"
#include "enemies/enemy_dead.h"
#include "game/game_manager.h"
#include "game/scene_loader.h"
#include "hud/gui_script.h"
#include "platform/anim/animator.h"
#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/physics/components.h"
#include "platform/prefs/prefs.h"
#include "platform/render/camera.h"
#include "platform/render/renderers.h"
#include "player/buffs.h"
#include "player/player.h"
#include "player/player_attack.h"
#include "player/player_controller.h"
#include "player/player_input.h"
#include "projectiles/bullet.h"
#include "projectiles/damageable.h"
#include "projectiles/shield.h"
#include "waves/enemy_spawner.h"

namespace sky::test {

inline render::Material colour(float r, float g, float b) { return {Color{r, g, b, 1}, false, 0.5f}; }

struct ShipWorld {
    MemoryPrefs store;  // each world its own records
    Engine e;
    input::Input& in = input::Input::of(e);
    Camera* cam = nullptr;
    GameManager* gm = nullptr;
    EnemySpawner* spawner = nullptr;
    GUIscript* gui = nullptr;
    AdManager* ads = nullptr;
    Template bulletT;
    GameObject* ship = nullptr;
    GameObject* bubble = nullptr;
    Player* player = nullptr;
    PlayerAttack* attack = nullptr;
    PlayerInput* pin = nullptr;
    PlayerController* ctl = nullptr;
    MeshRenderer* mesh = nullptr;
    BoxCollider* box = nullptr;
    Animator* anim = nullptr;
    std::vector<render::Material> materials{colour(0, 1, 1), colour(0, 1, 0), colour(1, 1, 0)};

    static constexpr ads::SimulatedSettings kOneSecondLoads{
        .clock = ads::ServiceClock::GameTime, .seed = 1, .minLatency = 1, .maxLatency = 1};
    // The advertising service; by default on game time, a load taking exactly one second.
    ads::Ads& adService;

    explicit ShipWorld(ads::SimulatedSettings adSettings = kOneSecondLoads)
        : adService(e.install(std::make_unique<ads::Ads>(e, adSettings))) {
        e.setPrefs(&store);
        GameObject* camObj = e.create("Main Camera");
        camObj->tag = "MainCamera";
        camObj->localPosition = {0, 7.5f, -10};
        cam = camObj->addComponent<Camera>();
        cam->fieldOfView = 100.4f;

        Template enemyDead = proto("enemyDead", [](GameObject* o) { o->addComponent<EnemyDead>(); });
        Template playerDead = proto("playerDead", [](GameObject* o) { o->addComponent<EnemyDead>(); });
        bulletT = proto("bullet", [](GameObject* o) {
            o->tag = "bullet";
            o->localScale = {0.26f, 0.26f, 0.26f};
            o->addComponent<Bullet>();
            o->addComponent<SphereCollider>()->isTrigger = true;
            o->addComponent<MeshRenderer>();
            o->addComponent<TrailRenderer>()->enabled = false;
        });

        spawner = e.create("Spawner")->addComponent<EnemySpawner>();
        gm = e.create("GameManager")->addComponent<GameManager>();
        gm->enemyDead = enemyDead;
        gm->playerDead = playerDead;
        gm->spawner = spawner;
        gui = e.create("Canvas")->addComponent<GUIscript>();
        ads = e.create("AdManager")->addComponent<AdManager>();
        {
            // The fade is left out: a test ends the fade-out by calling TransitionDone.
            GameObject* l = e.create("SceneLoader");
            l->addComponent<SceneTransition>();
            l->addComponent<SceneLoader>();
        }

        Template shipT = proto("player", [this](GameObject* o) {
            o->tag = "player";
            GameObject* b = e.createPrototype("ShieldBubble", o);
            b->setActive(false);
            b->addComponent<Shield>();
            auto* p = o->addComponent<Player>();
            p->shield = b->ref();
            auto* a = o->addComponent<PlayerAttack>();
            a->bullet = a->bullet_small = a->bullet_big = bulletT;
            a->bulletMaterials = materials;
            o->addComponent<Buffs>();
            // The movement before the input, as in the game's template: the clamp
            // of a frame tick comes before the volley and the drag start it reads.
            auto* ctl = o->addComponent<PlayerController>();
            ctl->input = o->addComponent<PlayerInput>();
            o->addComponent<MeshRenderer>()->mesh = render::MeshKind::Ship;
            o->addComponent<BoxCollider>()->size = {0.8f, 0.8f, 1};
            auto* body = o->addComponent<Rigidbody>();
            body->isKinematic = true;
            body->useGravity = false;
            auto* an = o->addComponent<Animator>();
            an->showFlag = "shield";
            an->shows = b->ref();
        });
        ship = e.instantiate(shipT, {0, -3, 0}, Quat::identity());
        bubble = ship->findChild("ShieldBubble");
        player = ship->getComponent<Player>();
        attack = ship->getComponent<PlayerAttack>();
        pin = ship->getComponent<PlayerInput>();
        ctl = ship->getComponent<PlayerController>();
        mesh = ship->getComponent<MeshRenderer>();
        box = ship->getComponent<BoxCollider>();
        anim = ship->getComponent<Animator>();
    }

    template <class Fn>
    Template proto(const std::string& name, Fn build) {
        GameObject* o = e.createPrototype(name);
        build(o);
        Template t{o->ref(), name};
        e.addTemplate(t);
        return t;
    }

    void frames(int n = 1) {
        for (int i = 0; i < n; ++i) e.frame(1.f / 60);
    }
    // Runs frames until `seconds` of game time have passed.
    void runFor(double seconds) {
        double end = e.time() + seconds - 1e-9;
        while (e.time() < end) frames();
    }

    std::vector<Bullet*> bullets() const { return e.findAll<Bullet>(); }
    size_t liveBullets() const {
        size_t n = 0;
        for (Bullet* b : e.findAll<Bullet>()) n += !b->gameObject()->destroyPending();
        return n;
    }
    size_t scatters() const { return e.findAll<EnemyDead>().size(); }

    // The screen pixel under a world point of the field.
    Vec3 screenOf(Vec3 world) const { return cam->worldToScreenPoint(world); }
    void touch(input::TouchPhase ph, Vec3 world, int finger = 0) {
        Vec3 s = screenOf(world);
        in.feedTouch(finger, ph, s.x, s.y);
    }
};

// Stands in for an enemy in these tests, with the order of reports of the real
// one: on a lethal hit the death (and the weapon's streak check) comes before
// the damage report.
class StandInEnemy : public ComponentOf<StandInEnemy>, public Damageable {
public:
    static constexpr const char* kKind = "TestStandInEnemy";
    static void define(Kind<StandInEnemy>&) {}

    float lives = 5;
    bool reports = true;  // shooters report neither hits nor deaths
    std::vector<float> hits;

    void loseLife(float amount) override {
        hits.push_back(amount);
        if (lives <= 0) return;
        lives -= amount;
        if (lives <= 0) die();
        if (reports)
            if (PlayerAttack* a = weapon()) a->updateLastDamagedEnemy(this);
    }
    void die() {
        if (reports)
            if (PlayerAttack* a = weapon()) a->checkStreak(this);
        engine().destroy(gameObject());
    }
    static PlayerAttack* weapon() {
        Player* p = Player::instance.get();
        return p ? p->Attack() : nullptr;
    }
};

// A unit cube tagged "enemy"; with `solid` it also has a box collider and a
// rigid body without gravity, as the enemies have.
inline StandInEnemy* makeEnemy(Engine& e, Vec3 pos, float lives = 5, bool solid = false) {
    GameObject* o = e.create("enemy");
    o->tag = "enemy";
    o->localPosition = pos;
    auto* en = o->addComponent<StandInEnemy>();
    en->lives = lives;
    if (solid) {
        o->addComponent<BoxCollider>();
        o->addComponent<Rigidbody>()->useGravity = false;
    }
    return en;
}

}  // namespace sky::test
