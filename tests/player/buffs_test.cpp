// Power-ups: the six bands of the draw in single precision, every fallback in its
// order, the texts shown and the one power-up sound of each gold kill.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "../enemies/field.h"
#include "hud/notifications.h"

using namespace sky;
using sky::test::Field;

namespace {

using Texts = std::vector<std::string>;

struct PowerUps : Field {
    Buffs* buffs = nullptr;
    Notifications* line = nullptr;
    Texts texts;
    PowerUps() {
        audio->powerUp = {"powerUp"};
        buffs = player->Buffs();
        // The HUD's notification line: its text and the clip that shows it.
        GameObject* o = e.create("notifications");
        o->addComponent<Animator>();
        line = o->addComponent<Notifications>();
        line->notification = e.create("txt_notification", o)->addComponent<UiText>();
        gui->notifications = line;
        frames(1);
    }
    int shows() const { return traceCount("\"name\":\"notifications\",\"trigger\":\"show\""); }
    // One power-up call: it must show exactly one message, which is noted.
    void take(const std::function<void()>& call) {
        int before = shows();
        call();
        EXPECT_EQ(shows(), before + 1) << "messages shown by one power-up";
        texts.push_back(line->notification->text);
    }
    void draw(float r) {
        take([&] { buffs->buffForDraw(r); });
    }
    const Texts& shown() const { return texts; }
    int powerUpSounds() const { return traceCount("\"clip\":\"powerUp\""); }
};

const float kSixth = 1.f / 6.f, kFiveSixths = 5.f / 6.f;

}  // namespace

// Each draw in a fresh game: the band it falls in, compared in single precision.
TEST(Buffs, EachDrawFallsInItsBandInSinglePrecision) {
    struct Case {
        float r;
        std::string text;
    };
    const Case cases[] = {
        {0.f, "SHOT SPEED UP"},
        {std::nextafter(kSixth, 0.f), "SHOT SPEED UP"},
        {kSixth, "DAMAGE UP"},
        {2.f / 6.f, "PIERCING SHOTS"},
        {std::nextafter(0.5f, 0.f), "PIERCING SHOTS"},
        {0.5f, "MULTI SHOT"},
        {4.f / 6.f, "SHIELD"},
        // Just below 5/6 as a float is still the shield; 5/6 as a float lies below
        // 5/6 as a double, so a comparison in double would wrongly give the shield.
        {std::nextafter(kFiveSixths, 0.f), "SHIELD"},
        {kFiveSixths, "TINY & FAST"},
        {1.f, "TINY & FAST"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.r);
        PowerUps g;
        g.draw(c.r);
        EXPECT_EQ(g.shown(), Texts{c.text});
    }
}

// Draws in a row within one game: what each shows and where the weapon ends up.
TEST(Buffs, FallbacksRunInTheirOrderAndShowTheTextOfWhatTookEffect) {
    using Check = std::function<void(PowerUps&)>;
    struct Case {
        std::string name;
        std::function<void(PowerUps&)> draws;
        Texts texts;
        Check check;
    };
    const float piercing = 0.4f, multi = 0.55f, small = 0.9f;
    const Case cases[] = {
        {"piercing twice with the shield off",
         [&](PowerUps& g) {
             g.draw(piercing);
             g.draw(piercing);
         },
         {"PIERCING SHOTS", "SHIELD"},
         [](PowerUps& g) {
             EXPECT_TRUE(g.attack->Piercing());
             EXPECT_TRUE(g.player->ShieldActive());
         }},
        {"the fifth multishot is the shield",
         [&](PowerUps& g) {
             for (int i = 0; i < 5; ++i) g.draw(multi);
         },
         {"MULTI SHOT", "MULTI SHOT", "MULTI SHOT", "MULTI SHOT", "SHIELD"},
         [](PowerUps& g) {
             EXPECT_EQ(g.attack->Multishot(), 5);
             EXPECT_TRUE(g.player->ShieldActive());
         }},
        {"multishot at five with the shield already on still gives the shield",
         [&](PowerUps& g) {
             g.attack->Multishot(5);
             g.player->setShieldActive(true);
             g.draw(multi);
         },
         {"SHIELD"},
         [](PowerUps& g) { EXPECT_EQ(g.attack->Multishot(), 5); }},
        {"a second small-bullet draw speeds up the shots",
         [&](PowerUps& g) {
             g.draw(small);
             g.draw(small);
         },
         {"TINY & FAST", "SHOT SPEED UP"},
         [](PowerUps& g) {
             EXPECT_TRUE(g.attack->SmallBullets());
             EXPECT_FALSE(g.attack->BigBullets());
             EXPECT_FLOAT_EQ(g.attack->ShotSpeed(), 0.5f - 3 * 0.1f);
             EXPECT_FLOAT_EQ(g.attack->Damage(), 0.5f);
         }},
        {"big bullets after small ones speed up the shots",
         [&](PowerUps& g) {
             g.draw(small);
             g.take([&] { g.buffs->bigBullets(); });
         },
         {"TINY & FAST", "SHOT SPEED UP"},
         [](PowerUps& g) { EXPECT_FALSE(g.attack->BigBullets()); }},
        {"small or big bullets after big ones raise the damage",
         [&](PowerUps& g) {
             g.take([&] { g.buffs->bigBullets(); });
             g.draw(small);
             g.take([&] { g.buffs->bigBullets(); });
         },
         {"BIG & SLOW", "DAMAGE UP", "DAMAGE UP"},
         [](PowerUps& g) {
             EXPECT_FALSE(g.attack->SmallBullets());
             EXPECT_FLOAT_EQ(g.attack->ShotSpeed(), 0.5f + 2 * 0.1f);
             EXPECT_FLOAT_EQ(g.attack->Damage(), 1 + 3 * 0.5f);
         }},
        {"shot speed at its minimum is still announced",
         [&](PowerUps& g) {
             for (int i = 0; i < 6; ++i) g.take([&] { g.buffs->shotSpeedUp(); });
         },
         Texts(6, "SHOT SPEED UP"),
         [](PowerUps& g) { EXPECT_FLOAT_EQ(g.attack->ShotSpeed(), PlayerAttack::shotSpeedMin); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PowerUps g;
        c.draws(g);
        EXPECT_EQ(g.shown(), c.texts);
        c.check(g);
    }
}

TEST(Buffs, PiercingWithPiercingAndShieldOnGivesDamageOrShotSpeedAtEvenOdds) {
    PowerUps g;
    g.attack->Piercing(true);
    g.player->setShieldActive(true);
    const int n = 2000;
    for (int i = 0; i < n; ++i) g.take([&] { g.buffs->piercingShots(); });
    int damage = 0, speed = 0;
    for (const std::string& t : g.shown()) {
        damage += t == "DAMAGE UP";
        speed += t == "SHOT SPEED UP";
    }
    EXPECT_EQ(damage + speed, n);  // nothing else, one text each
    EXPECT_NEAR(double(damage) / n, 0.5, 0.05);
    EXPECT_FLOAT_EQ(g.attack->Damage(), 1 + 0.5f * float(damage));
}

TEST(Buffs, EveryGoldKillPlaysThePowerUpSoundOnceAndShowsOneText) {
    PowerUps g;
    // Enough gold kills to reach every fallback: multishot at five, piercing twice,
    // the bullet size twice.
    const int golds = 40;
    for (int i = 0; i < golds; ++i) {
        Enemy* gold = g.spawnEnemy({0, 5, 0}, &g.goldT);
        gold->loseLife(100);
        g.frames(1);
        Enemy* plain = g.spawnEnemy({0, 5, 0});
        plain->loseLife(100);
        g.frames(1);
    }
    EXPECT_EQ(g.powerUpSounds(), golds);
    EXPECT_EQ(g.shows(), golds);
    EXPECT_EQ(g.attack->Multishot(), 5);
    EXPECT_TRUE(g.attack->SmallBullets());
}
