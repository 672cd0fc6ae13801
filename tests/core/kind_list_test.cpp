// The engine's live lists by kind: what each<T>() walks, in which order, and what
// it sees while objects come and go.
#include <gtest/gtest.h>

#include "platform/core/engine.h"

using namespace sky;

namespace {

class Shape : public Component {
public:
    std::string label;
};
class Square : public Shape {
public:
    static constexpr const char* kKind = "Square";
    std::unique_ptr<Component> clone() const override { return std::make_unique<Square>(*this); }
    const char* kindName() const override { return kKind; }
};
class Circle : public Shape {
public:
    static constexpr const char* kKind = "Circle";
    std::unique_ptr<Component> clone() const override { return std::make_unique<Circle>(*this); }
    const char* kindName() const override { return kKind; }
};
// Not a component: a kind a component may also be, like the enemies' damage interface.
struct Marked {
    virtual ~Marked() = default;
};
class MarkedCircle : public Circle, public Marked {
public:
    std::unique_ptr<Component> clone() const override { return std::make_unique<MarkedCircle>(*this); }
};

template <class T>
std::string labels(const Engine& e) {
    std::string s;
    for (T* t : e.template each<T>()) s += dynamic_cast<Shape*>(t)->label;
    return s;
}

template <class T>
T* add(Engine& e, const std::string& label) {
    auto* c = e.create(label)->addComponent<T>();
    c->label = label;
    return c;
}

}  // namespace

TEST(KindLists, HoldEveryKindAComponentIsInCreationOrder) {
    Engine e;
    add<Square>(e, "a");
    add<Circle>(e, "b");
    EXPECT_EQ(labels<Circle>(e), "b") << "a list asked for late holds what already lives";
    add<MarkedCircle>(e, "c");
    add<Square>(e, "d");
    EXPECT_EQ(labels<Shape>(e), "abcd");
    EXPECT_EQ(labels<Square>(e), "ad");
    EXPECT_EQ(labels<Circle>(e), "bc");
    EXPECT_EQ(labels<Marked>(e), "c");
    EXPECT_EQ(e.findAll<Shape>().size(), 4u);
}

TEST(KindLists, FollowObjectsAsTheyComeAndGo) {
    Engine e;
    GameObject* proto = e.createPrototype("p");
    proto->addComponent<Square>()->label = "t";
    Template t{proto->ref(), "p"};
    EXPECT_EQ(labels<Square>(e), "") << "a template's parts are not in the scene";

    Square* a = add<Square>(e, "a");
    add<Square>(e, "b");
    e.instantiate(t);
    EXPECT_EQ(labels<Square>(e), "abt");

    // Destroyed: still listed until its object goes at the end of the frame.
    e.destroy(a->gameObject());
    EXPECT_EQ(labels<Square>(e), "abt");
    EXPECT_EQ(e.findFirst<Square>()->label, "b") << "the first one not going";
    e.frame(1.f / 60);
    EXPECT_EQ(labels<Square>(e), "bt");
    add<Square>(e, "c");
    EXPECT_EQ(labels<Square>(e), "btc");

    // Inactive objects are listed; findFirst passes them.
    e.findByName("b")->setActive(false);
    EXPECT_EQ(labels<Square>(e), "btc");
    EXPECT_EQ(e.findFirst<Square>()->label, "t");
}

TEST(KindLists, AWalkSkipsWhatGoesAndLeavesOutWhatIsCreatedDuringIt) {
    Engine e;
    for (const char* l : {"a", "b", "c"}) add<Square>(e, l);
    std::string seen;
    for (Square* s : e.each<Square>()) {
        seen += s->label;
        add<Square>(e, s->label + "'");  // may move the list in memory
        if (s->label == "a") e.destroy(e.findByName("b"));
    }
    EXPECT_EQ(seen, "abc") << "a destroyed object stays until the end of the frame";
    e.frame(1.f / 60);
    EXPECT_EQ(labels<Square>(e), "aca'b'c'");

    // Objects that go during a scene change leave every list at once.
    seen.clear();
    for (Square* s : e.each<Square>()) {
        seen += s->label;
        if (s->label == "a") {
            e.destroy(e.findByName("c"));
            e.endOfFrame();
        }
    }
    EXPECT_EQ(seen, "aa'b'c'");
}
