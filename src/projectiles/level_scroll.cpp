#include "projectiles/level_scroll.h"

namespace sky {

namespace {
RegisterComponent<LevelScroll> reg;
}

void LevelScroll::define(Kind<LevelScroll>& f) {
    f.field("wallSegmentTemplates", &LevelScroll::wallSegmentTemplates)
        .field("scrollSpeed", &LevelScroll::scrollSpeed).range(-1000, 1000)
        .field("startingPosition", &LevelScroll::startingPosition);
}

void LevelScroll::spawnWall(Vec3 pos) {
    if (wallSegmentTemplates.empty()) return;
    for (int i = 0; i < 3; ++i) {
        // Scenery draws from the visual stream: the shaft's look never changes the game.
        int pick = engine().visualRandom().range(0, int(wallSegmentTemplates.size()));
        Vec3 at{pos.x, pos.y, startingPosition.z + 6.f * float(i)};
        GameObject* seg = engine().instantiate(wallSegmentTemplates[size_t(pick)], at, Quat::identity(), gameObject());
        if (!seg) continue;
        // The left wall is the right one mirrored: turned about its own vertical axis.
        if (pos.x < 0) seg->setRotation(seg->rotation() * Quat::axisAngle({0, 1, 0}, 180));
        walls.push_back(seg->ref());
        recentWall = seg->ref();
    }
}

void LevelScroll::start() {
    Vec3 p = startingPosition;
    spawnWall(p);
    spawnWall({-p.x, p.y, p.z});
    startingPosition = startingPosition + Vec3{0, wallDistance, 0};
    p = startingPosition;
    spawnWall(p);
    spawnWall({-p.x, p.y, p.z});
}

void LevelScroll::fixedUpdate() {
    // The scroll goes on while the game is paused.
    if (walls.empty()) return;
    float step = scrollSpeed * engine().deltaTime();
    // The segments hang under the scroller: the way back into its space is the
    // same for all of them, worked out once a step rather than once a segment.
    GameObject* self = gameObject();
    const Mat4 toOwnSpace = self->worldMatrix().inverse();
    // Backwards, so that removing an entry does not disturb the rest of the pass.
    for (size_t i = walls.size(); i-- > 0;) {
        GameObject* seg = walls[i].get();
        if (!seg) {
            walls.erase(walls.begin() + std::ptrdiff_t(i));
            continue;
        }
        Vec3 next = seg->position() + seg->up() * -step;
        if (seg->parent() == self) seg->localPosition = toOwnSpace.transformPoint(next);
        else seg->setPosition(next);
        if (seg->position().y < minY) {
            engine().destroy(seg);
            walls.erase(walls.begin() + std::ptrdiff_t(i));
        }
    }
    GameObject* top = recentWall.get();
    if (top && top->position().y < spawnY) {
        Vec3 p = top->position() + Vec3{0, wallDistance, 0};
        spawnWall(p);
        spawnWall({-p.x, p.y, p.z});
    }
}

}  // namespace sky
