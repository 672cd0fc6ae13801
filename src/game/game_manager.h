/*
 * Offers one shared game state through instance: other code can poll the flags or listen to the
 * two events. Only pauseGame and unPauseGame raise those events, so paused should change through
 * them and not by direct assignment. GameOver(bool) merely stores its flag and raises nothing.
 */
#pragma once
// Runs the endless game scene: pause and its events, game over, the get-ready
// countdown after a revive, the drifting background colour, debris, and the four
// statistics records.
#include "platform/core/engine.h"
#include "platform/core/event.h"
#include "platform/core/fields.h"
#include "platform/render/camera.h"
#include "platform/render/frame.h"

namespace sky {

// A declaration is enough for the reference held below; the source file includes the full type to
// call it.
class EnemySpawner;

class GameManager : public ComponentOf<GameManager> {
public:
    static constexpr const char* kKind = "GameManager";
    static void define(Kind<GameManager>& f);

    static inline Ref<GameManager> instance;
    Event OnGamePaused;
    Event OnGameUnPaused;

    Template enemyDead;
    Template playerDead;
    Ref<EnemySpawner> spawner;
    float camMaxSaturation = 70;
    float camColorSpeed = 5;
    Template enemyShield;
    float getReadyTimerMax = 5;
    float getReadyTimer = 0;
    bool getReady = false;
    // The hue carries over between frames, while s and v are overwritten from the camera each
    // time.
    float h = 0;
    float s = 0;
    float v = 0;
    bool paused = false;
    bool gameOver = false;
    Ref<Camera> mainCam;

    Ref<EnemySpawner> Spawner() const { return spawner; }
    const Template& EnemyShield() const { return enemyShield; }
    bool Paused() const { return paused; }
    bool GameOver() const { return gameOver; }
    void GameOver(bool value) { gameOver = value; }

    void awake() override;
    void start() override;
    void update() override;

    // Takes no argument so that scene data can bind it, and always shows the pause screen if there
    // is one.
    void pauseGame() { pauseGame(true); }
    void pauseGame(bool gui);
    void unPauseGame();
    void spawnEnemyDead(Vec3 position, Quat rotation, const render::Material& m);
    void spawnPlayerDead(Vec3 position, Quat rotation);
    void spawnBulletScatter(Vec3 position, const render::Material& m);
    void revivePlayer();
    void restart();
    void checkBestScore(int score);
    void checkBestStreak(int streak);
    void incrementCubesDestroyed();
    void incrementGamesPlayed();
    void decrementGamesPlayer();

private:
    void colourCycle(float dt);
    void getReadyCountdown(float dt);
};

}  // namespace sky
