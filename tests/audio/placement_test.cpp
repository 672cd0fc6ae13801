// Effects are heard from where they happen on the field: the effects source
// places each one-shot between the speakers by its x, never all the way to one
// side, and the trace says where it was.
#include <gtest/gtest.h>

#include <sstream>

#include "../support/recording_audio.h"
#include "platform/audio/audio_source.h"
#include "platform/core/engine.h"

using namespace sky;

namespace {

TEST(Placement, AnEffectIsPannedByItsPlaceOnTheField) {
    Engine e;
    auto& out = e.install(std::make_unique<test::RecordingAudio>());
    std::ostringstream trace;
    e.trace().setSink(&trace);
    GameObject* o = e.create("speaker");
    auto* source = o->addComponent<AudioSource>();
    e.frame(1.f / 60);
    struct Case { float x, pan; };
    // The field's edges (x = +-6) sit at 0.6 of the way to a speaker; beyond them
    // nothing goes further out.
    const Case cases[] = {{0, 0}, {6, 0.6f}, {-3, -0.3f}, {1.5f, 0.15f}, {-40, -0.6f}};
    for (const Case& c : cases) source->playOneShot(AudioClip{"hit"}, 0.25f, c.x);
    ASSERT_EQ(out.pans.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) EXPECT_NEAR(out.pans[i], cases[i].pan, 1e-6f) << cases[i].x;
    EXPECT_NE(trace.str().find("\"clip\":\"hit\",\"volume\":0.25,\"x\":-3"), std::string::npos) << trace.str();
    // A scene may widen or narrow the spread.
    source->panWidth = 0;
    source->playOneShot(AudioClip{"hit"}, 0.25f, 6);
    EXPECT_EQ(out.pans.back(), 0.f);
}

}  // namespace
