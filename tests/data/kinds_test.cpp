// A kind declares its fields, operations and events once; scene data binds calls
// and events to them by name, and a wrong name or value is refused at load.
#include <gtest/gtest.h>

#include "platform/core/fields.h"
#include "platform/data/game_data.h"

using namespace sky;
using sky::data::DataError;
using sky::data::GameData;

namespace {

// The target of the bound calls. switchedOn is not declared as a field, so it stays a plain count
// of the calls that arrived.
class Lamp : public ComponentOf<Lamp> {
public:
    static constexpr const char* kKind = "Lamp";
    // A range or lower bound applies to the field declared just before it, so the order of the
    // chain matters. On a list it holds for each member: levels [1, 2, 11] is refused because of
    // the 11. An operation may be a method or a function taking the component.
    static void define(Kind<Lamp>& k) {
        k.field("brightness", &Lamp::brightness).range(0, 1)
            .field("steps", &Lamp::steps).atLeast(1)
            .field("levels", &Lamp::levels).range(0, 10)
            .call("switchOn", &Lamp::switchOn)
            .call("dim", [](Lamp& l) { l.brightness = 0.1f; })
            .event("OnSwitched", &Lamp::OnSwitched);
    }
    float brightness = 0.25f;
    int steps = 3;
    std::vector<float> levels;
    int switchedOn = 0;
    Event OnSwitched;
    void switchOn() {
        // Counted before the raise, so a subscriber already sees the new number.
        ++switchedOn;
        OnSwitched.raise();
    }
};

// A kind derived from Lamp: it has Lamp's fields, operation and event.
class DimLamp : public Derived<DimLamp, Lamp> {
public:
    static constexpr const char* kKind = "DimLamp";
    // Its own, narrower range for the brightness it inherits.
    static void define(Kind<DimLamp>& k) {
        // Declaring brightness again replaces the inherited entry for this kind alone: 0.75 is
        // fine on a Lamp and refused on a DimLamp.
        k.field("dimming", &DimLamp::dimming).field("brightness", &DimLamp::brightness).range(0, 0.5);
    }
    float dimming = 0.5f;
};

// Presses call every bound operation; `watch` counts the raises of an event.
class Switch : public ComponentOf<Switch> {
public:
    static constexpr const char* kKind = "Switch";
    // The bindings are ordinary fields, so scene data fills them in from their "target" and "call"
    // or "event" keys.
    static void define(Kind<Switch>& k) { k.field("onPress", &Switch::onPress).field("watch", &Switch::watch); }
    std::vector<CallBinding> onPress;
    EventBinding watch;
    int seen = 0;
    // Subscribing waits for start, so a press before the first frame is not counted in seen.
    void start() override { watch.subscribe(this, [this] { ++seen; }); }
    void press() {
        // The result is ignored on purpose of the loop: a binding whose target has gone does not
        // keep the later ones from running.
        for (auto& b : onPress) b.invoke();
    }
};

RegisterComponent<Lamp> regLamp;
RegisterComponent<DimLamp> regDim;
RegisterComponent<Switch> regSwitch;

// Takes the inside of the list: objects separated by commas, with none after the last.
std::string scene(const std::string& objects) { return R"({"version": 1, "objects": [)" + objects + "]}"; }

// Targets are paths through the object tree, so "Hall/Lamp" means the child of Hall. The Desk
// holds a DimLamp but is called through the name of its base kind.
const char* kRoom = R"(
    {"name": "Hall", "children": [{"name": "Lamp", "components": [{"type": "Lamp", "brightness": 0.75}]}]},
    {"name": "Desk", "components": [{"type": "DimLamp", "brightness": 0.5, "dimming": 0.1}]},
    {"name": "Switch", "components": [{"type": "Switch",
        "onPress": [{"target": "Hall/Lamp", "call": "Lamp.switchOn"}, {"target": "Desk", "call": "Lamp.switchOn"}],
        "watch": {"target": "Hall/Lamp", "event": "Lamp.OnSwitched"}}]}
)";

// A template whose switch works its own lamp: every copy keeps to itself.
const char* kLampPost = R"({"components": [{"type": "Switch", "onPress": [{"target": "bulb", "call": "Lamp.switchOn"}],
                                            "watch": {"target": "bulb", "event": "Lamp.OnSwitched"}}],
                            "children": [{"name": "bulb", "components": [{"type": "Lamp"}]}]})";

}  // namespace

TEST(Kinds, CallsAndEventsBoundInSceneDataReachTheirKinds) {
    Engine e;
    GameData d(e);
    d.addSceneText(0, scene(kRoom), "scenes/room.json");
    // The order is fixed: texts are added, then resolved together, and only then can the scene be
    // built.
    d.resolve();
    d.build(e, 0);
    e.frame(1 / 60.f);  // start hooks subscribe

    Lamp* hall = e.findByName("Hall")->findChild("Lamp")->getComponent<Lamp>();
    DimLamp* desk = e.findByName("Desk")->getComponent<DimLamp>();
    Switch* sw = e.findByName("Switch")->getComponent<Switch>();
    EXPECT_FLOAT_EQ(hall->brightness, 0.75f);
    EXPECT_FLOAT_EQ(desk->brightness, 0.5f);  // the base's field, set on the derived kind
    EXPECT_FLOAT_EQ(desk->dimming, 0.1f);

    sw->press();
    EXPECT_EQ(hall->switchedOn, 1);
    EXPECT_EQ(desk->switchedOn, 1);  // "Lamp.switchOn" reaches a DimLamp too
    EXPECT_EQ(sw->seen, 1);          // only the hall lamp is watched

    // Bound and subscribed by name at run time.
    CallBinding b = CallBinding::to(desk->gameObject(), "DimLamp.switchOn");
    // The operation is declared by Lamp but found under the derived kind's name as well.
    ASSERT_FALSE(b.empty());
    int deskRaised = 0;
    Event* ev = findEvent(*desk->gameObject(), "Lamp.OnSwitched");
    ASSERT_NE(ev, nullptr);
    // No component owns this subscription. It starts after the first press, so it counts one raise
    // while switchedOn has reached 2.
    ev->subscribe(nullptr, [&] { ++deskRaised; });
    EXPECT_TRUE(b.invoke());
    EXPECT_EQ(desk->switchedOn, 2);
    EXPECT_EQ(deskRaised, 1);
    // At run time an unknown name gives an empty binding, whereas the same mistake in scene data
    // throws a DataError.
    EXPECT_TRUE(CallBinding::to(desk->gameObject(), "Lamp.noSuchThing").empty());
    EXPECT_TRUE(CallBinding::to(desk->gameObject(), "Lamp.dim").invoke());
    EXPECT_FLOAT_EQ(desk->brightness, 0.1f);
    // The name must fit both parts: the desk has an OnSwitched event, but no Switch to look it up
    // on.
    EXPECT_EQ(findEvent(*desk->gameObject(), "Switch.OnSwitched"), nullptr);

    // A binding to an object that has gone does nothing.
    e.destroy(desk->gameObject());
    // The destroy takes effect at the end of this frame; after that the binding finds no target
    // and invoke returns false.
    e.frame(1 / 60.f);
    EXPECT_FALSE(b.invoke());
    // The press still goes through both bindings. The desk's does nothing and the hall's works,
    // taking its count from 1 to 2.
    sw->press();
    EXPECT_EQ(hall->switchedOn, 2);
}

TEST(Kinds, CopiesOfATemplateBindToTheirOwnParts) {
    Engine e;
    GameData d(e);
    d.addTemplateText("lampPost", kLampPost, "templates/lampPost.json");
    d.resolve();
    Template t = e.findTemplate("lampPost");
    GameObject* a = e.instantiate(t, {}, Quat::identity());
    GameObject* b = e.instantiate(t, {}, Quat::identity());
    // Both copies must have started, and so subscribed, or the zero expected from b's watcher
    // would prove nothing.
    e.frame(1 / 60.f);
    a->getComponent<Switch>()->press();
    EXPECT_EQ(a->findChild("bulb")->getComponent<Lamp>()->switchedOn, 1);
    EXPECT_EQ(b->findChild("bulb")->getComponent<Lamp>()->switchedOn, 0);
    EXPECT_EQ(a->getComponent<Switch>()->seen, 1);
    EXPECT_EQ(b->getComponent<Switch>()->seen, 0);
    // The template is an object tree too, and a binding left pointing at it would show up as a
    // count here.
    EXPECT_EQ(t.get()->findChild("bulb")->getComponent<Lamp>()->switchedOn, 0);
}

TEST(Kinds, BadBindingsAndValuesOutOfRangeAreRefusedWithFileObjectAndField) {
    // Puts the given fields into a Switch below Panel, so the error must name the path
    // "Panel/Switch". The Lamp at the top level is there as a valid target, which leaves the given
    // fields as the only thing wrong.
    auto sw = [](const std::string& fields) {
        return scene(R"({"name": "Lamp", "components": [{"type": "Lamp"}]},
                        {"name": "Panel", "children": [{"name": "Switch", "components": [{"type": "Switch", )" +
                     fields + "}]}]}");
    };
    auto lamp = [](const std::string& fields) {
        return scene(R"({"name": "Panel", "children": [{"name": "Lamp", "components": [{"type": "Lamp", )" + fields +
                     "}]}]}");
    };
    // Every text in mentions must occur in the error; what only labels the case in the test
    // output.
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> mentions;
    };
    // The messages should help the writer of the data: an unknown operation or event is answered
    // with the names the kind does have, and a misspelt key is named itself. A list field shows
    // the index of the bad binding, as in onPress[0].
    const Case cases[] = {
        {"unknown operation", sw(R"("onPress": [{"target": "Lamp", "call": "Lamp.switchOff"}])"),
         {"Panel/Switch", "Switch.onPress[0]", "unknown operation \"Lamp.switchOff\"", "Lamp has switchOn, dim"}},
        {"unknown kind in a call", sw(R"("onPress": [{"target": "Lamp", "call": "Torch.switchOn"}])"),
         {"Panel/Switch", "Switch.onPress[0]", "no kind named \"Torch\""}},
        {"unknown event", sw(R"("watch": {"target": "Lamp", "event": "Lamp.OnBroken"})"),
         {"Panel/Switch", "Switch.watch", "unknown event \"Lamp.OnBroken\"", "Lamp has OnSwitched"}},
        {"target without that kind", sw(R"("onPress": [{"target": "Panel", "call": "Lamp.switchOn"}])"),
         {"Panel/Switch", "Switch.onPress[0]", "has no Lamp"}},
        {"no such target", sw(R"("onPress": [{"target": "Cellar", "call": "Lamp.switchOn"}])"),
         {"Panel/Switch", "Switch.onPress[0]", "no object at \"Cellar\""}},
        {"no call named", sw(R"("onPress": [{"target": "Lamp"}])"), {"Panel/Switch", "Switch.onPress[0]", "\"call\""}},
        {"misspelt key", sw(R"("onPress": [{"target": "Lamp", "cal": "Lamp.switchOn"}])"),
         {"Panel/Switch", "Switch.onPress[0]", "unknown key 'cal'"}},
        {"not a list", sw(R"("onPress": {"target": "Lamp", "call": "Lamp.switchOn"})"),
         {"Panel/Switch", "Switch.onPress", "expected an array"}},
        {"above its range", lamp(R"("brightness": 1.5)"), {"Panel/Lamp", "Lamp.brightness", "1.5", "[0, 1]"}},
        {"below its range", lamp(R"("brightness": -0.5)"), {"Panel/Lamp", "Lamp.brightness", "-0.5"}},
        {"outside a derived kind's own range",
         scene(R"({"name": "Desk", "components": [{"type": "DimLamp", "brightness": 0.75}]})"),
         {"Desk", "DimLamp.brightness", "[0, 0.5]"}},
        {"below a lower bound", lamp(R"("steps": 0)"), {"Panel/Lamp", "Lamp.steps", "[1, inf)"}},
        {"a list member out of range", lamp(R"("levels": [1, 2, 11])"), {"Panel/Lamp", "Lamp.levels", "11"}},
    };
    for (const auto& c : cases) {
        // A new engine and data set for each case, so nothing left by a refused text can affect
        // the next.
        Engine e;
        GameData d(e);
        std::string err;
        // Either call may be the one that refuses the text. Only a DataError is caught, so any
        // other exception fails the test.
        try {
            d.addSceneText(0, c.text, "scenes/panel.json");
            d.resolve();
        } catch (const DataError& x) {
            err = x.what();
        }
        // An empty message means that nothing was thrown. This ends the whole test, while the
        // checks below go on and report every missing mention.
        ASSERT_FALSE(err.empty()) << c.what << ": accepted";
        EXPECT_NE(err.find("scenes/panel.json"), std::string::npos) << c.what << ": " << err;
        for (const auto& m : c.mentions) EXPECT_NE(err.find(m), std::string::npos) << c.what << ": " << err;
    }
}

TEST(Kinds, ValuesAtTheEdgesOfTheirRangeAreTaken) {
    Engine e;
    GameData d(e);
    // Both ends belong to a range: brightness 1 is in [0, 1], steps 1 is the lower bound itself,
    // and the levels 0 and 10 are the two ends of theirs.
    d.addSceneText(0, scene(R"({"name": "L", "components": [{"type": "Lamp", "brightness": 1, "steps": 1,
                                                             "levels": [0, 10]}]})"),
                   "scenes/edge.json");
    EXPECT_NO_THROW(d.resolve());
}

TEST(Kinds, ADerivedKindListsItsLineageAndEverythingItInherits) {
    const ComponentKind* k = ComponentRegistry::get().find("DimLamp");
    ASSERT_NE(k, nullptr);
    // The kind itself comes first, then its base.
    EXPECT_EQ(k->lineage, (std::vector<std::string>{"DimLamp", "Lamp"}));
    EXPECT_NE(k->field("brightness"), nullptr);
    EXPECT_NE(k->field("dimming"), nullptr);
    // Three fields come from Lamp (brightness, steps, levels) and dimming is added, which makes
    // four.
    EXPECT_EQ(k->fields.size(), 4u);  // brightness declared again, not twice
    EXPECT_EQ(k->field("brightness")->max, 0.5);
    // The narrower range must not leak back into the base kind, whose limit stays at 1.
    EXPECT_EQ(ComponentRegistry::get().find("Lamp")->field("brightness")->max, 1.0);
    EXPECT_NE(k->operation("switchOn"), nullptr);
    EXPECT_NE(k->event("OnSwitched"), nullptr);
    // Inheritance runs one way: the base does not gain the fields of a derived kind.
    EXPECT_EQ(ComponentRegistry::get().find("Lamp")->field("dimming"), nullptr);
}
