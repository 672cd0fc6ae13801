#include <gtest/gtest.h>

#include "ads/ad_manager.h"
#include "frontend/audio_manager.h"
#include "game/game_manager.h"
#include "game/scene_loader.h"
#include "platform/data/game_data.h"

using namespace sky;

// With the shipped data: the managers that survive scene loads stay single, while
// the game scene's own manager is replaced by a fresh one on a restart.
TEST(SceneFlow, RestartKeepsSurvivorsSingleAndReplacesTheGameManager) {
    Engine e;
    data::GameData d(e);
    d.loadFolder(data::defaultDataDir());
    e.setSceneSource(&d);
    e.loadSceneNow(1);
    e.frame(1.f / 60);
    AudioManager* audio = AudioManager::instance.get();
    SceneLoader* loader = SceneLoader::instance.get();
    GameManager* gm = GameManager::instance.get();
    ASSERT_TRUE(audio && loader && gm);
    uint64_t firstManager = gm->gameObject()->id();
    gm->pauseGame();
    gm->restart();
    e.frame(1.f / 60);  // the load takes effect at the start of this frame
    e.frame(1.f / 60);
    EXPECT_EQ(e.findAll<AudioManager>().size(), 1u);
    EXPECT_EQ(e.findAll<SceneLoader>().size(), 1u);
    EXPECT_EQ(e.findAll<AdManager>().size(), 1u);
    EXPECT_EQ(AudioManager::instance.get(), audio);
    EXPECT_EQ(SceneLoader::instance.get(), loader);
    ASSERT_TRUE(GameManager::instance);
    EXPECT_NE(GameManager::instance->gameObject()->id(), firstManager);
    EXPECT_FALSE(GameManager::instance->Paused());  // a fresh manager, fields at their defaults
    EXPECT_EQ(e.sceneIndex(), 1);
}
