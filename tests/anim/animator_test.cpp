#include <gtest/gtest.h>

#include <sstream>

#include "platform/anim/animator.h"

using namespace sky;

TEST(Animator, TriggersFlagsAndTheirTrace) {
    Engine e;
    std::ostringstream trace;
    e.trace().setSink(&trace);
    auto* shown = e.create("bubble");
    shown->setActive(false);
    auto* a = e.create("ship")->addComponent<Animator>();
    a->showFlag = "shield";
    a->shows = shown->ref();

    a->setTrigger("appear");
    a->setTrigger("appear");  // still one pending trigger
    a->setTrigger("hit");
    EXPECT_EQ(a->pendingTriggers(), (std::vector<std::string>{"appear", "hit"}));
    a->resetTrigger("appear");
    EXPECT_EQ(a->pendingTriggers(), std::vector<std::string>{"hit"});

    a->setBool("shield", true);
    EXPECT_TRUE(shown->activeSelf());
    EXPECT_TRUE(a->getBool("shield"));
    a->setBool("shield", false);
    EXPECT_FALSE(shown->activeSelf());
    EXPECT_FALSE(a->getBool("never set"));

    std::string t = trace.str();
    EXPECT_NE(t.find(R"("ev":"anim")"), std::string::npos);
    EXPECT_NE(t.find(R"("trigger":"hit")"), std::string::npos);
    EXPECT_NE(t.find(R"("flag":"shield","value":true)"), std::string::npos);
}

TEST(Animator, HistoryKeepsOnlyTheMostRecentTriggers) {
    Engine e;
    auto* a = e.create("ship")->addComponent<Animator>();
    for (size_t i = 0; i < Animator::kHistory + 10; ++i) a->setTrigger("t" + std::to_string(i));
    ASSERT_EQ(a->triggerHistory().size(), Animator::kHistory);
    EXPECT_EQ(a->triggerHistory().front(), "t10");
    EXPECT_EQ(a->triggerHistory().back(), "t" + std::to_string(Animator::kHistory + 9));
}
