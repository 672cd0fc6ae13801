/*
 * Feeds JSON text and data folders to GameData and checks either the objects that come out or the
 * wording of the DataError. Text goes in through addTemplateText and addSceneText, resolve settles
 * the references, and build then puts one scene into the engine. The helpers load and
 * loadFolderNaming turn a refusal into its message and an acceptance into an empty string, so
 * tables of bad input can be checked by substring. Neither helper calls build, so the errors they
 * return come from loading alone.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "enemies/enemy_dead.h"
#include "game/game_manager.h"
#include "platform/data/game_data.h"
#include "platform/render/camera.h"
#include "waves/enemy_spawner.h"

using namespace sky;
using sky::data::DataError;
using sky::data::GameData;

namespace {
// The template that load registers as "enemyDead" unless a test passes another. It sets one field,
// lifeTimeMax, which leaves the other EnemyDead fields to show their defaults.
const char* kDebris = R"({"tag": "point", "components": [{"type": "EnemyDead", "lifeTimeMax": 3}]})";

std::string scene(const std::string& objects) { return R"({"version": 1, "objects": [)" + objects + "]}"; }

// Loads a debris template and a one-scene game; returns the error text, or "".
std::string load(Engine& e, const std::string& sceneText, const std::string& templateText = kDebris) {
    GameData d(e);
    try {
        d.addTemplateText("enemyDead", templateText, "templates/enemyDead.json");
        // These labels are what error messages give as the file, so the cases below look for
        // "scenes/test.json" though nothing is read from disk.
        d.addSceneText(0, sceneText, "scenes/test.json");
        d.resolve();
    } catch (const DataError& err) {
        // Only DataError becomes a string. An exception of another type leaves load and fails the
        // calling test, which the corpus test relies on.
        return err.what();
    }
    return "";
}
}  // namespace

TEST(SceneData, SetsOnlyTheFieldsItNamesAndResolvesReferences) {
    Engine e;
    GameData d(e);
    d.addTemplateText("enemyDead", kDebris, "t");
    // The GameManager names "Waves/Spawner" before the file has reached that object, so the
    // reference can only be settled once the whole scene is known. The path joins object names
    // from the root with slashes.
    d.addSceneText(0, scene(R"(
        {"name": "Main Camera", "tag": "MainCamera", "position": [0, 1, -20],
         "components": [{"type": "Camera", "backgroundColor": "#102040"}]},
        {"name": "GameManager", "components": [{"type": "GameManager", "camColorSpeed": 0.01,
                                                "enemyDead": "enemyDead", "spawner": "Waves/Spawner"}]},
        {"name": "Waves", "children": [{"name": "Spawner", "components": [{"type": "EnemySpawner"}]}]}
    )"), "s");
    d.resolve();
    d.build(e, 0);
    auto* gm = e.findAll<GameManager>().at(0);
    EXPECT_FLOAT_EQ(gm->camColorSpeed, 0.01f);
    EXPECT_FLOAT_EQ(gm->camMaxSaturation, 70.f);  // not named: constructor default
    EXPECT_FLOAT_EQ(gm->getReadyTimerMax, 5.f);
    ASSERT_TRUE(gm->spawner);
    EXPECT_EQ(gm->spawner->gameObject()->name, "Spawner");
    EXPECT_NE(gm->spawner->gameObject()->parent(), nullptr);
    EXPECT_TRUE(gm->spawner->gameObject()->parent()->isPrototype() == false);  // the live copy, not the file's
    // Instantiating through the field shows that the name "enemyDead" became a usable template
    // reference. lifeTimeMax then comes from the template text and persistence from the default.
    GameObject* copy = e.instantiate(gm->enemyDead, {}, Quat::identity());
    EXPECT_EQ(copy->tag, "point");
    EXPECT_FLOAT_EQ(copy->getComponent<EnemyDead>()->lifeTimeMax, 3.f);
    EXPECT_FLOAT_EQ(copy->getComponent<EnemyDead>()->persistence, 1.f);
    auto* cam = e.findAll<Camera>().at(0);
    // The last pair of #102040 is blue: 0x40 is 64, and 64 / 255 is about 0.251.
    EXPECT_NEAR(cam->backgroundColor.b, 0x40 / 255.f, 1e-6);
    EXPECT_EQ(cam->gameObject()->position(), (Vec3{0, 1, -20}));
}

TEST(SceneData, BadDataIsRefusedWithFileObjectAndField) {
    // Each string in mentions must occur somewhere in the message; the rest of the wording is free
    // to change.
    struct Case { const char* what; std::string sceneText; std::vector<std::string> mentions; };
    // Each text is meant to have one fault, so that the expected message can't be hidden by
    // another. The oversized file, for example, is valid JSON followed by 9 << 20 (9437184)
    // spaces, which leaves its size as the only reason to refuse it.
    const Case cases[] = {
        {"malformed JSON", R"({"version": 1, "objects": [ {"name": "A",, } ]})", {"scenes/test.json", "line 1"}},
        {"unknown component", scene(R"({"name": "A", "components": [{"type": "Nope"}]})"),
         {"scenes/test.json", "A", "unknown component \"Nope\""}},
        {"unknown field", scene(R"({"name": "G", "components": [{"type": "GameManager", "camColourSpeed": 1}]})"),
         {"G", "GameManager.camColourSpeed"}},
        {"wrong type", scene(R"({"name": "G", "components": [{"type": "GameManager", "camColorSpeed": "fast"}]})"),
         {"G", "GameManager.camColorSpeed", "expected a number"}},
        {"dangling template", scene(R"({"name": "G", "components": [{"type": "GameManager", "playerDead": "ghost"}]})"),
         {"G", "playerDead", "no template named \"ghost\""}},
        {"dangling object", scene(R"({"name": "G", "components": [{"type": "GameManager", "spawner": "Nowhere"}]})"),
         {"G", "spawner", "no object at \"Nowhere\""}},
        {"reference to the wrong kind", scene(R"({"name": "G", "components": [{"type": "GameManager", "spawner": "G"}]})"),
         {"spawner", "has no EnemySpawner"}},
        {"unknown object key", scene(R"({"name": "G", "postion": [0, 0, 0]})"), {"G", "unknown field 'postion'"}},
        {"nested path named", scene(R"({"name": "A", "children": [{"name": "B", "scale": [1, 2]}]})"), {"A/B", "scale"}},
        {"missing version", R"({"objects": []})", {"version"}},
        {"number beyond double range", scene(R"({"name": "G", "components": [{"type": "Camera", "fieldOfView": 1e400}]})"),
         {"scenes/test.json", "line 1, column 91: number overflow"}},
        {"same object key twice", scene(R"({"name": "A", "name": "B"})"),
         {"scenes/test.json", "key \"name\" given twice in objects[0]"}},
        {"same field twice", scene(R"({"name": "G", "components": [{"type": "Camera", "fieldOfView": 60, "fieldOfView": 5}]})"),
         {"key \"fieldOfView\" given twice in objects[0].components[0]"}},
        // Far deeper than the loader's recursion or the stack could take, had it been built.
        {"children nested deep", [] {
             // Each round opens an object and an array, so one child costs two levels of nesting.
             // Nearly all of the 20000 are left unclosed, yet the depth must be reported and not
             // the missing brackets.
             std::string t;
             for (int i = 0; i < 20000; ++i) t += R"({"name": "n", "children": [)";
             return scene(t);
         }(),
         {"scenes/test.json", "nested deeper than 64 levels at objects[0].children[0].children[0]"}},
        {"field value nested deep",
         scene(R"({"name": "G", "components": [{"type": "Camera", "fieldOfView": )" + std::string(300000, '[')),
         {"nested deeper than 64 levels at objects[0].components[0].fieldOfView"}},
        {"oversized file", scene(R"({"name": "A"})") + std::string(9 << 20, ' '), {"scenes/test.json", "larger than"}},
    };
    for (const auto& c : cases) {
        // A fresh engine for each case keeps templates of an earlier load out of the next one.
        Engine e;
        std::string err = load(e, c.sceneText);
        // An accepted case ends the whole test here, whereas a missing mention below is recorded
        // and the loop goes on.
        ASSERT_FALSE(err.empty()) << c.what << ": accepted";
        for (const auto& m : c.mentions) EXPECT_NE(err.find(m), std::string::npos) << c.what << ": " << err;
    }
}

TEST(SceneData, TemplateRefersToItsOwnPartsByPath) {
    Engine e;
    // The third argument replaces kDebris under the same template name. A child that has a name
    // and no components is accepted.
    std::string err = load(e, scene(R"({"name": "G"})"),
                           R"({"components": [{"type": "EnemyDead"}], "children": [{"name": "piece"}]})");
    EXPECT_EQ(err, "");
}

TEST(SceneData, ShippedDataLoads) {
    Engine e;
    GameData d(e);
    EXPECT_NO_THROW(d.loadFolder(data::defaultDataDir()));
    EXPECT_GE(d.sceneCount(), 2);
}

// Tuning values far outside what the game can play: refused at load with the
// file, the object and the field, instead of a score that overflows or a second
// of game that takes a minute.
TEST(SceneData, ExtremeTuningValuesAreRefusedNamingFileObjectAndField) {
    struct Case {
        std::string component;  // one component of an object named "X"
        std::string mention;
    };
    // The first and third entries pin the full wording with value and range; the others name just
    // the field, so their limits can be tuned without touching this table.
    const Case cases[] = {
        {R"({"type": "Enemy", "scoreReward": 2147483647})", "X: field 'Enemy.scoreReward': value 2147483647 is outside the valid range [0, 1000000]"},
        {R"({"type": "Enemy", "livesMax": -1})", "field 'Enemy.livesMax'"},
        {R"({"type": "PlayerAttack", "shotSpeed": 0})", "field 'PlayerAttack.shotSpeed': value 0 is outside the valid range [0.02, 60]"},
        {R"({"type": "EnemySpawner", "timeBetweenEnemiesMax": 0.0001})", "field 'EnemySpawner.timeBetweenEnemiesMax'"},
        {R"({"type": "EnemySpawner", "tillGoldMax": 0})", "field 'EnemySpawner.tillGoldMax'"},
        {R"({"type": "Player", "livesAtStart": 2000000000})", "field 'Player.livesAtStart'"},
        {R"({"type": "PlayerController", "playerSpeed": 1e30})", "field 'PlayerController.playerSpeed'"},
        {R"({"type": "Bullet", "speed": 3e38})", "field 'Bullet.speed'"},
        {R"({"type": "GameManager", "getReadyTimerMax": 1e9})", "field 'GameManager.getReadyTimerMax'"},
        {R"({"type": "EnemyDead", "deathExplosionForce": -5})", "field 'EnemyDead.deathExplosionForce'"},
        {R"({"type": "Camera", "fieldOfView": 180})", "field 'Camera.fieldOfView'"},
        {R"({"type": "Rigidbody", "mass": 0})", "field 'Rigidbody.mass'"},
    };
    for (const Case& c : cases) {
        Engine e;
        std::string err = load(e, scene(R"({"name": "X", "components": [)" + c.component + "]}"));
        // Fixes the order of the prefix: file, then object, then the message.
        EXPECT_NE(err.find("scenes/test.json: X: "), std::string::npos) << c.component << ": " << err;
        EXPECT_NE(err.find(c.mention), std::string::npos) << c.component << ": " << err;
    }
    // The ends of a range are valid values.
    Engine e;
    // 1000000 is the top of [0, 1000000] and 0.02 the bottom of [0.02, 60], so this one load tries
    // an upper and a lower end.
    EXPECT_EQ(load(e, scene(R"({"name": "X", "components": [{"type": "Enemy", "scoreReward": 1000000},
                                                             {"type": "PlayerAttack", "shotSpeed": 0.02}]})")), "");
}

// A data folder on disk with game.json naming `sceneName`; the error of loading it.
std::string loadFolderNaming(const std::string& sceneName, const std::function<void(const std::filesystem::path&)>& extra = {}) {
    namespace fs = std::filesystem;
    // The folder is named after the running test, so tests don't share one, but repeated calls
    // within a test do.
    fs::path dir = fs::path(::testing::TempDir()) /
                   ("data_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // Clears what an earlier call or run left behind. A leftover pipe would make mkfifo fail,
    // since the path would already exist.
    fs::remove_all(dir);
    fs::create_directories(dir / "scenes");
    // sceneName goes in unescaped, so it must hold no quotes or backslashes. The temporary stream
    // closes at the end of the statement, which puts the text on disk before loadFolder reads it.
    std::ofstream(dir / "game.json") << R"({"version": 1, "scenes": [")" + sceneName + R"("]})";
    std::ofstream(dir / "scenes" / "a.json") << R"({"version": 1, "objects": []})";
    // Runs after the standard files exist and before the load, so a test can add to the folder or
    // alter it.
    if (extra) extra(dir);
    Engine e;
    GameData d(e);
    try {
        d.loadFolder(dir);
    } catch (const DataError& err) {
        return err.what();
    }
    return "";
}

TEST(SceneData, SceneNamesStayInsideTheDataFolder) {
    EXPECT_EQ(loadFolderNaming("scenes/a.json"), "");
    EXPECT_EQ(loadFolderNaming("./scenes/a.json"), "");
    // The second name goes down one level and up two, ending beside the folder; the last ends at
    // the folder itself, which is not a file.
    for (const char* name : {"../a.json", "scenes/../../a.json", "/etc/passwd", "", "scenes/.."}) {
        std::string err = loadFolderNaming(name);
        // The message must quote the name as game.json spells it, not a normalised path.
        EXPECT_NE(err.find("game.json: scene file \"" + std::string(name) + "\" is not a file inside the data folder"),
                  std::string::npos)
            << name << ": " << err;
    }
}

TEST(SceneData, AFileThatIsNotARegularFileIsRefusedWithoutWaitingOnIt) {
    std::string err = loadFolderNaming("scenes/pipe.json", [](const std::filesystem::path& dir) {
        // Opening a pipe for reading normally blocks until a writer comes, so a loader that opened
        // it before checking its kind would hang here. Mode 0600 lets the owner read it, so
        // permissions are not the cause of the refusal.
        ASSERT_EQ(::mkfifo((dir / "scenes" / "pipe.json").c_str(), 0600), 0);
    });
    EXPECT_NE(err.find("pipe.json: is not a regular file"), std::string::npos) << err;
}

// The fuzzer's kept inputs: each either loads or is refused with a data error.
TEST(SceneData, FuzzCorpusLoadsOrIsRefused) {
    namespace fs = std::filesystem;
    int files = 0;
    for (auto& f : fs::directory_iterator(fs::path(SKY_SOURCE_DIR) / "tests/data/corpus")) {
        // Binary mode hands the bytes to the loader unchanged, line ends included.
        std::ifstream in(f.path(), std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        Engine e;
        std::string err = load(e, text);
        // Both outcomes pass; the test fails if load lets some other exception out or crashes.
        SUCCEED() << f.path() << ": " << (err.empty() ? "loaded" : err);
        ++files;
    }
    // Without this an empty corpus folder would pass with nothing tried.
    EXPECT_GT(files, 0);
}
