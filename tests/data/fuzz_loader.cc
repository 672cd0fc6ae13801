// libFuzzer target: any bytes as a scene file must either load or be refused with
// a data error; nothing else may happen (no crash, no other exception, no hang).
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/data/game_data.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    sky::Engine e;
    sky::data::GameData d(e);
    std::string text(reinterpret_cast<const char*>(data), size);
    try {
        d.addTemplateText("enemyDead", R"({"tag": "point", "components": [{"type": "EnemyDead"}]})", "t");
        d.addSceneText(0, text, "fuzz");
        d.resolve();
        d.build(e, 0);
        for (int i = 0; i < 3; ++i) e.frame(1.f / 60);
    } catch (const sky::data::DataError&) {
    }
    return 0;
}
