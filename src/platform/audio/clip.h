#pragma once
// A sound by name, as the recipe book (data/sounds.json) names it. Scene files
// give clips by name; with a recipe book loaded, a name it does not hold is refused.
#include <string>

#include "platform/core/scene_value.h"

namespace sky {

struct AudioClip {
    std::string name;
    bool empty() const { return name.empty(); }
    bool operator==(const AudioClip&) const = default;
};

template <>
struct SceneValue<AudioClip> {
    static void read(const DataValue& v, AudioClip& out);
};

}  // namespace sky
