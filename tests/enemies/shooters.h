#pragma once
// The enemy field with an enemy bullet template and a record of every enemy bullet
// fired: when it appeared, where, along what and how fast. Shooters are made from
// templates by the wave director, as the waves make them.
#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "field.h"
#include "projectiles/bullet_enemy.h"

namespace sky::test {

struct Shot {
    double t = 0;  // game time after the frame it appeared in
    Vec3 pos, dir;
    float speed = 0;
    BulletEnemy* bullet = nullptr;
};

// Degrees from +x towards +y, in [0, 360).
inline float angleOf(Vec3 d) {
    float a = std::atan2(d.y, d.x) * kRad2Deg;
    return a < -0.0001f ? a + 360 : a;
}

struct ShooterField : Field {
    Template bulletT;
    std::vector<Shot> shots;
    std::set<uint64_t> seen;
    int made = 0;

    ShooterField() {
        audio->enemyShoot = {"enemyShot"};
        bulletT = proto("bulletEnemy", [](GameObject* o) {
            o->tag = "bulletEnemy";
            o->localScale = {0.3f, 0.3f, 0.3f};
            o->addComponent<BulletEnemy>();
            o->addComponent<SphereCollider>()->isTrigger = true;
            o->addComponent<MeshRenderer>();
        });
    }

    // A shooter of kind K from a template of its own, made by the director at `at`
    // and set up by `setup` before its start hook. Not started yet.
    template <class K>
    K* make(Vec3 at, const std::function<void(K&)>& setup = {}) {
        Template t = proto("shooter" + std::to_string(++made), [&](GameObject* o) {
            o->tag = "enemy";
            K* k = o->addComponent<K>();
            k->bullet = bulletT;
            if (setup) setup(*k);
            o->addComponent<BoxCollider>();
            auto* rb = o->addComponent<Rigidbody>();
            rb->useGravity = false;
            rb->freezePositionZ = true;
            o->addComponent<MeshRenderer>();
        });
        GameObject* g = spawner->createEnemy(at, t);
        return g->getComponent<K>();
    }

    void frame() {
        e.frame(1.f / 60);
        for (BulletEnemy* b : e.findAll<BulletEnemy>()) {
            GameObject* o = b->gameObject();
            if (o->isPrototype() || !seen.insert(o->id()).second) continue;
            shots.push_back({e.time(), o->position(), b->MoveDirection(), b->Speed(), b});
        }
    }
    void record(double seconds) {
        double end = e.time() + seconds;
        while (e.time() + 1e-9 < end) frame();
    }
    int shootSounds() const { return traceCount("\"clip\":\"enemyShot\""); }

    // The shots grouped by the frame they appeared in.
    std::vector<std::vector<Shot>> volleys() const {
        std::vector<std::vector<Shot>> out;
        for (const Shot& s : shots) {
            if (out.empty() || out.back().front().t != s.t) out.emplace_back();
            out.back().push_back(s);
        }
        return out;
    }
};

}  // namespace sky::test
