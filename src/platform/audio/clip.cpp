/*
 * Reads a clip's name from scene data; null gives the empty clip, which AudioSource skips.
 */
#include "platform/audio/clip.h"

namespace sky {

void SceneValue<AudioClip>::read(const DataValue& v, AudioClip& out) {
    if (v.isNull()) {
        out = {};
        return;
    }
    std::string name = v.string();
    if (!v.known("sound", name)) v.fail("no sound named \"" + name + "\"");
    out = {name};
}

}  // namespace sky
