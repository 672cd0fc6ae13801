#pragma once
// Scene and template files. A data folder holds game.json (the list of scenes),
// templates/*.json (one object tree each, named after the file) and the scene
// files. Everything is read and checked before any scene starts: a file that names
// an unknown component or field, gives a value of the wrong type, refers to
// something that does not exist or is not valid JSON is refused with a message
// naming the file, the object path and the field.
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/engine.h"

namespace sky::data {

class DataError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class GameData final : public SceneSource {
public:
    explicit GameData(Engine& e);
    ~GameData() override;

    // Reads a whole data folder. Throws DataError.
    void loadFolder(const std::filesystem::path& dir);
    // Pieces of the same, for tests and tools; `label` names the text in errors.
    // A template may name another as its "base" and give only what differs: its
    // object keys replace the base's, its components merge field by field into the
    // base's components of the same type, its children into the base's children of
    // the same name, and what is new is added. Templates are made when the first
    // scene is added or at resolve(), so a base may come after the template that
    // names it; a missing base or a circle of bases is refused.
    void addTemplateText(const std::string& name, const std::string& text, const std::string& label);
    void addSceneText(int index, const std::string& text, const std::string& label);
    // Sets the fields of everything added so far; must follow the add calls.
    void resolve();
    // The sounds clip fields may name; with none given, any name is taken.
    void setKnownClips(std::set<std::string> names) { setKnownNames("sound", std::move(names)); }
    const std::set<std::string>& knownClips() { return known_["sound"]; }
    // The names a list ("sound") holds, which value readers check names against;
    // a list never given takes any name.
    void setKnownNames(const std::string& list, std::set<std::string> names) { known_[list] = std::move(names); }

    int sceneCount() const override { return int(scenes_.size()); }
    void build(Engine& e, int index) override;

    struct Pending;  // an object read from a file whose fields are not set yet
    struct TemplateText;  // a template file whose objects are not made yet

private:
    struct Scene {
        std::string label;
        std::vector<GameObject*> roots;
    };
    TemplateText* findTemplateText(const std::string& name) const;
    void inherit(TemplateText& t);
    void buildTemplates();

    Engine& e_;
    std::vector<std::unique_ptr<TemplateText>> templateTexts_;
    std::vector<std::unique_ptr<Scene>> scenes_;  // stable: pending objects point into them
    std::vector<std::unique_ptr<Pending>> pending_;
    std::map<std::string, std::set<std::string>> known_;
};

std::filesystem::path defaultDataDir();

}  // namespace sky::data
