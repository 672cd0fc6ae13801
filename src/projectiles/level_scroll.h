#pragma once
// The side walls of the shaft, scrolling down past the ship so that it seems to fly
// upward. Walls are built from randomly chosen segment templates, three deep, in
// mirrored pairs; segments far below the field go, and a new pair is added on top
// whenever the newest has come down far enough. Scenery only: what removes objects
// at the edges of the field is the boundary walls' business.
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/fields.h"

namespace sky {

class LevelScroll : public ComponentOf<LevelScroll> {
public:
    static constexpr const char* kKind = "LevelScroll";
    static void define(Kind<LevelScroll>& f);

    std::vector<Template> wallSegmentTemplates;
    float scrollSpeed = 0;
    Vec3 startingPosition;
    std::vector<ObjRef> walls;  // live segments, oldest first
    ObjRef recentWall;
    static constexpr float spawnY = 21;
    static constexpr float wallDistance = 26;
    static constexpr float minY = -60;

    void start() override;
    void fixedUpdate() override;

private:
    void spawnWall(Vec3 pos);
};

}  // namespace sky
