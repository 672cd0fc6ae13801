// A template may name a base and give only what differs; chains are resolved once
// at load, whatever order the files come in, and a missing base or a circle of
// bases is refused with the file and the template named.
#include <gtest/gtest.h>

#include "platform/data/game_data.h"
#include "platform/physics/components.h"
#include "platform/render/renderers.h"

using namespace sky;
using sky::data::DataError;
using sky::data::GameData;

namespace {
const char* kCrate = R"({"version": 1, "tag": "crate", "scale": [1, 1, 1],
    "components": [{"type": "BoxCollider", "isTrigger": true, "size": [1, 2, 3]},
                   {"type": "MeshRenderer", "mesh": "cube", "material": {"color": "#ff0000", "glow": 0.5}}],
    "children": [{"name": "lid", "position": [0, 1, 0], "components": [{"type": "MeshRenderer", "mesh": "quad"}]}]})";
// Changes the collider's size only, the look whole, and adds a child.
const char* kBigCrate = R"({"version": 1, "base": "crate", "scale": [2, 2, 2],
    "components": [{"type": "BoxCollider", "size": [4, 4, 4]},
                   {"type": "MeshRenderer", "material": {"color": "#00ff00"}}],
    "children": [{"name": "label", "components": [{"type": "MeshRenderer", "mesh": "quad"}]}]})";
// Two levels down: a new component, and a change to the inherited child.
const char* kHeavyCrate = R"({"base": "bigCrate", "tag": "heavy",
    "components": [{"type": "Rigidbody", "mass": 20}],
    "children": [{"name": "lid", "position": [0, 3, 0]}]})";
}  // namespace

TEST(TemplateBase, ADerivedTemplateGivesOnlyWhatDiffersFromItsChainOfBases) {
    Engine e;
    GameData d(e);
    // The most derived first: a base may come after the templates that name it.
    d.addTemplateText("heavyCrate", kHeavyCrate, "templates/heavyCrate.json");
    d.addTemplateText("crate", kCrate, "templates/crate.json");
    d.addTemplateText("bigCrate", kBigCrate, "templates/bigCrate.json");
    d.resolve();

    GameObject* crate = e.findTemplate("crate").get();
    GameObject* big = e.findTemplate("bigCrate").get();
    GameObject* heavy = e.findTemplate("heavyCrate").get();
    ASSERT_TRUE(crate && big && heavy);
    EXPECT_EQ(big->name, "bigCrate");
    EXPECT_EQ(big->tag, "crate");
    EXPECT_EQ(big->localScale, (Vec3{2, 2, 2}));
    auto* box = big->getComponent<BoxCollider>();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isTrigger);  // kept from the base
    EXPECT_EQ(box->size, (Vec3{4, 4, 4}));
    auto* look = big->getComponent<MeshRenderer>();
    EXPECT_EQ(look->mesh, render::MeshKind::Cube);
    EXPECT_FLOAT_EQ(look->material.color.g, 1.f);
    EXPECT_FLOAT_EQ(look->material.glow, 0.f);  // a material is given whole, not merged
    EXPECT_EQ(big->components().size(), 2u);
    ASSERT_NE(big->findChild("lid"), nullptr);
    ASSERT_NE(big->findChild("label"), nullptr);

    EXPECT_EQ(heavy->tag, "heavy");
    EXPECT_EQ(heavy->localScale, (Vec3{2, 2, 2}));
    EXPECT_EQ(heavy->getComponent<BoxCollider>()->size, (Vec3{4, 4, 4}));
    ASSERT_NE(heavy->getComponent<Rigidbody>(), nullptr);
    EXPECT_FLOAT_EQ(heavy->getComponent<Rigidbody>()->mass, 20.f);
    EXPECT_EQ(heavy->findChild("lid")->localPosition, (Vec3{0, 3, 0}));
    EXPECT_NE(heavy->findChild("lid")->getComponent<MeshRenderer>(), nullptr);
    EXPECT_NE(heavy->findChild("label"), nullptr);
    EXPECT_EQ(heavy->children().size(), 2u);

    // The bases are untouched by what derives from them.
    EXPECT_EQ(crate->localScale, (Vec3{1, 1, 1}));
    EXPECT_EQ(crate->getComponent<BoxCollider>()->size, (Vec3{1, 2, 3}));
    EXPECT_EQ(crate->findChild("label"), nullptr);
    EXPECT_EQ(big->findChild("lid")->localPosition, (Vec3{0, 1, 0}));
}

TEST(TemplateBase, AMissingBaseOrACircleIsRefusedNamingFileAndTemplate) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> files;  // name, text
        std::vector<std::string> mentions;
    };
    const Case cases[] = {
        {"missing base", {{"a", R"({"base": "ghost"})"}}, {"templates/a.json", "template \"a\"", "\"ghost\""}},
        {"itself", {{"a", R"({"base": "a"})"}}, {"templates/a.json", "template \"a\"", "circle", "a -> a"}},
        {"a circle of three", {{"a", R"({"base": "b"})"}, {"b", R"({"base": "c"})"}, {"c", R"({"base": "a"})"}},
         {"template \"", "circle", "a -> b -> c -> a"}},
        {"base not a name", {{"a", R"({"base": 3})"}}, {"templates/a.json", "template \"a\"", "\"base\""}},
        {"missing base further up", {{"a", R"({"base": "b"})"}, {"b", R"({"base": "nobody"})"}},
         {"templates/b.json", "template \"b\"", "\"nobody\""}},
        {"bad value in the derived part",
         {{"a", kCrate}, {"b", R"({"base": "a", "components": [{"type": "BoxCollider", "size": "big"}]})"}},
         {"templates/b.json", "BoxCollider.size"}},
    };
    for (const auto& c : cases) {
        Engine e;
        GameData d(e);
        std::string err;
        try {
            for (auto& [name, text] : c.files) d.addTemplateText(name, text, "templates/" + name + ".json");
            d.resolve();
        } catch (const DataError& x) {
            err = x.what();
        }
        ASSERT_FALSE(err.empty()) << c.what << ": accepted";
        for (const auto& m : c.mentions) EXPECT_NE(err.find(m), std::string::npos) << c.what << ": " << err;
    }
}
