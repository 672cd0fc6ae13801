// Reading scene and template files into prototype objects. This is the only place
// that knows the JSON library.
#include <algorithm>
#include <cmath>
#include <map>
#include <cstdio>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/core/fields.h"
#include "platform/data/checked_json.h"
#include "platform/data/game_data.h"

namespace sky::data {

using nlohmann::json;

namespace {
constexpr int kFormatVersion = 1;

std::string typeName(const json& j) {
    switch (j.type()) {
        case json::value_t::null: return "null";
        case json::value_t::boolean: return "a boolean";
        case json::value_t::number_integer:
        case json::value_t::number_unsigned: return "an integer";
        case json::value_t::number_float: return "a number";
        case json::value_t::string: return "a string";
        case json::value_t::array: return "an array";
        case json::value_t::object: return "an object";
        default: return "a value";
    }
}

// Ours are a few kilobytes; the caps keep a careless or hostile file from taking
// the memory or the stack, and the depth cap also bounds the object paths that
// errors quote (a child is two levels: its parent's "children" array and itself).
constexpr size_t kMaxFileBytes = 8u << 20;
constexpr int kMaxDepth = 64;

// Every file goes through the shape check (size, depth, duplicate keys, syntax)
// before the library builds a document, so nothing the library throws escapes.
json parseText(const std::string& text, const std::string& label) {
    if (text.size() > kMaxFileBytes) throw DataError(label + ": larger than " + std::to_string(kMaxFileBytes) + " bytes");
    if (std::string problem = checkJson(text, kMaxDepth); !problem.empty()) throw DataError(label + ": " + problem);
    try {
        return json::parse(text);
    } catch (const json::exception& e) {
        throw DataError(label + ": not readable JSON (" + excerpt(e.what(), 120) + ")");
    }
}

std::string readFile(const std::filesystem::path& p) {
    std::string text, error;
    if (!readFileLimited(p, kMaxFileBytes, text, error)) throw DataError(p.string() + ": " + error);
    return text;
}

// A scene named by game.json must stay inside the data folder: a plain relative
// path without "..", so a data folder cannot read (or report on) files elsewhere.
std::filesystem::path insideDataFolder(const std::filesystem::path& dir, const std::string& name,
                                       const std::string& label) {
    std::filesystem::path rel(name);
    bool ok = !name.empty() && name.find('\0') == std::string::npos && rel.is_relative() && !rel.has_root_name();
    for (const auto& part : rel) ok = ok && part != "..";
    if (!ok) throw DataError(label + ": scene file \"" + excerpt(name) + "\" is not a file inside the data folder");
    return dir / rel;
}

}  // namespace

struct GameData::Pending {
    std::string label;  // file
    std::string path;   // object path inside the file
    GameObject* obj = nullptr;
    GameObject* scopeRoot = nullptr;                 // a template's root; null in scenes
    const std::vector<GameObject*>* sceneRoots = nullptr;
    std::vector<std::pair<Component*, json>> comps;  // with the fields still to set
};

namespace {

// As the file would write it: a float field's 0.02 (0.0199999995...) as 0.02,
// an int's 2147483647 in full.
std::string formatNumber(double x) {
    char buf[32];
    std::snprintf(buf, sizeof buf, double(float(x)) == x ? "%.7g" : "%.10g", x);
    return buf;
}

struct Reader;

// A value of a field as the file gives it, with its place for messages.
class JsonValue final : public DataValue {
public:
    JsonValue(Reader& r, const GameData::Pending& p, const json& j, std::string field)
        : r_(r), p_(p), j_(j), field_(std::move(field)) {}

    bool isNull() const override { return j_.is_null(); }
    bool isString() const override { return j_.is_string(); }
    bool isArray() const override { return j_.is_array(); }
    bool isObject() const override { return j_.is_object(); }
    std::string typeName() const override { return sky::data::typeName(j_); }
    bool boolean() const override;
    float number() const override;
    int integer() const override;
    std::string string() const override;
    size_t size() const override;
    std::unique_ptr<DataValue> at(size_t index) const override;
    std::vector<std::string> keys() const override;
    std::unique_ptr<DataValue> at(const std::string& key) const override;
    GameObject* object(const std::string& path) const override;
    GameObject* self() const override { return p_.obj; }
    Template templ(const std::string& name) const override;
    bool known(std::string_view list, const std::string& name) const override;
    [[noreturn]] void fail(const std::string& what) const override;

private:
    Reader& r_;
    const GameData::Pending& p_;
    const json& j_;
    std::string field_;
};

struct Reader {
    Engine& e;
    std::vector<std::unique_ptr<GameData::Pending>>& pending;
    const std::map<std::string, std::set<std::string>>* known = nullptr;

    [[noreturn]] void fail(const GameData::Pending& p, const std::string& field, const std::string& what) {
        std::string where = p.label + ": " + (p.path.empty() ? "(root)" : p.path);
        if (!field.empty()) where += ": field '" + field + "'";
        throw DataError(where + ": " + what);
    }
    [[noreturn]] void failAt(const std::string& label, const std::string& path, const std::string& what) {
        throw DataError(label + ": " + (path.empty() ? "(root)" : path) + ": " + what);
    }

    GameObject* object(const GameData::Pending& p, const std::string& f, const std::string& path) {
        GameObject* found = nullptr;
        if (p.scopeRoot) {
            found = path == "." ? p.scopeRoot : p.scopeRoot->findChild(path);
        } else if (p.sceneRoots) {
            auto slash = path.find('/');
            std::string head = path.substr(0, slash);
            for (GameObject* r : *p.sceneRoots) {
                if (r->name != head) continue;
                found = slash == std::string::npos ? r : r->findChild(path.substr(slash + 1));
                if (found) break;
            }
        }
        if (!found) fail(p, f, "no object at \"" + path + "\"");
        return found;
    }

    // The fields of the object's own keys (tag, position, ...) read like field values.
    Vec3 vec3(const GameData::Pending& p, const std::string& f, const json& j);
    std::string string(const GameData::Pending& p, const std::string& f, const json& j);

    // First pass: the object tree, tags, transforms and components with their
    // defaults. Field values wait for the second pass, when every template and
    // object they may name exists.
    GameObject* readObject(const std::string& label, const std::string& parentPath, const json& j,
                           GameObject* parent, GameObject* scopeRoot, const std::vector<GameObject*>* sceneRoots,
                           const std::string& defaultName) {
        if (!j.is_object()) failAt(label, parentPath, "expected an object, got " + typeName(j));
        std::string name = defaultName;
        if (auto it = j.find("name"); it != j.end()) {
            if (!it->is_string()) failAt(label, parentPath, "field 'name': expected a string");
            name = it->get<std::string>();
        }
        if (name.empty() || name.find('/') != std::string::npos)
            failAt(label, parentPath, "object names must be non-empty and contain no '/'");
        std::string path = parentPath.empty() ? name : parentPath + "/" + name;
        auto p = std::make_unique<GameData::Pending>();
        p->label = label;
        p->path = path;
        GameObject* o = e.createPrototype(name, parent);
        p->obj = o;
        p->scopeRoot = scopeRoot ? scopeRoot : (sceneRoots ? nullptr : o);
        p->sceneRoots = sceneRoots;
        for (auto& [k, v] : j.items()) {
            if (k == "name") continue;
            if (k == "tag") o->tag = string(*p, "tag", v);
            else if (k == "active") {
                if (!v.is_boolean()) fail(*p, "active", "expected a boolean, got " + typeName(v));
                o->setActive(v.get<bool>());
            } else if (k == "position") o->localPosition = vec3(*p, "position", v);
            else if (k == "rotation") {
                Vec3 r = vec3(*p, "rotation", v);
                o->localRotation = Quat::euler(r.x, r.y, r.z);
            } else if (k == "scale") o->localScale = vec3(*p, "scale", v);
            else if (k == "components") {
                if (!v.is_array()) fail(*p, "components", "expected an array, got " + typeName(v));
                for (auto& cj : v) {
                    if (!cj.is_object() || !cj.contains("type") || !cj["type"].is_string())
                        fail(*p, "components", "each component needs a \"type\" string");
                    std::string type = cj["type"].get<std::string>();
                    const ComponentKind* kind = ComponentRegistry::get().find(type);
                    if (!kind) fail(*p, "components", "unknown component \"" + type + "\"");
                    Component* c = o->attach(kind->make());
                    p->comps.emplace_back(c, cj);
                }
            } else if (k == "children") {
                // handled below, once this object's own keys are known to be fine
                if (!v.is_array()) fail(*p, "children", "expected an array, got " + typeName(v));
            } else {
                fail(*p, "", "unknown field '" + k + "'");
            }
        }
        GameObject* scope = p->scopeRoot;
        pending.push_back(std::move(p));
        if (auto it = j.find("children"); it != j.end())
            for (auto& ch : *it) readObject(label, path, ch, o, scope, sceneRoots, "object");
        return o;
    }

    void checkRange(const GameData::Pending& p, const std::string& field, const FieldInfo& fi, const Component& c) {
        std::vector<double> values;
        fi.numbers(c, values);
        // Compared in single precision too, so a float field set to a bound (0.02
        // is stored as 0.0199999995...) is inside its range.
        for (double x : values)
            if ((fi.min && x < *fi.min && float(x) < float(*fi.min)) || (fi.max && x > *fi.max && float(x) > float(*fi.max)))
                fail(p, field, "value " + formatNumber(x) + " is outside the valid range " +
                                   (fi.min ? "[" + formatNumber(*fi.min) : "(-inf") + ", " +
                                   (fi.max ? formatNumber(*fi.max) + "]" : "inf)"));
    }

    void setFields(const GameData::Pending& p) {
        for (auto& [c, cj] : p.comps) {
            const ComponentKind* kind = ComponentRegistry::get().find(c->kindName());
            for (auto& [k, v] : cj.items()) {
                if (k == "type") continue;
                if (k == "enabled") {
                    if (!v.is_boolean()) fail(p, k, "expected a boolean, got " + typeName(v));
                    c->enabled = v.get<bool>();
                    continue;
                }
                const std::string field = std::string(c->kindName()) + "." + k;
                const FieldInfo* fi = kind->field(k);
                if (!fi) fail(p, field, "unknown field of " + kind->name);
                fi->read(JsonValue(*this, p, v, field), *c);
                if (fi->min || fi->max) checkRange(p, field, *fi, *c);
            }
        }
    }
};

Vec3 Reader::vec3(const GameData::Pending& p, const std::string& f, const json& j) {
    Vec3 v;
    SceneValue<Vec3>::read(JsonValue(*this, p, j, f), v);
    return v;
}
std::string Reader::string(const GameData::Pending& p, const std::string& f, const json& j) {
    return JsonValue(*this, p, j, f).string();
}

void JsonValue::fail(const std::string& what) const { r_.fail(p_, field_, what); }

bool JsonValue::boolean() const {
    if (!j_.is_boolean()) fail("expected a boolean, got " + typeName());
    return j_.get<bool>();
}

float JsonValue::number() const {
    if (!j_.is_number()) fail("expected a number, got " + typeName());
    double d = j_.get<double>();
    if (!std::isfinite(d) || std::fabs(d) > 3.0e38) fail("number out of range");
    return float(d);
}

int JsonValue::integer() const {
    if (!j_.is_number_integer()) fail("expected an integer, got " + typeName());
    if (j_.is_number_unsigned()) {
        if (j_.get<uint64_t>() > uint64_t(std::numeric_limits<int>::max())) fail("integer out of range");
    } else {
        int64_t v = j_.get<int64_t>();
        if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) fail("integer out of range");
    }
    return int(j_.get<int64_t>());
}

std::string JsonValue::string() const {
    if (!j_.is_string()) fail("expected a string, got " + typeName());
    return j_.get<std::string>();
}

size_t JsonValue::size() const {
    if (!j_.is_array()) fail("expected an array, got " + typeName());
    return j_.size();
}

std::unique_ptr<DataValue> JsonValue::at(size_t index) const {
    if (!j_.is_array() || index >= j_.size()) fail("expected an array of at least " + std::to_string(index + 1));
    return std::make_unique<JsonValue>(r_, p_, j_[index], field_ + "[" + std::to_string(index) + "]");
}

std::vector<std::string> JsonValue::keys() const {
    if (!j_.is_object()) fail("expected an object, got " + typeName());
    std::vector<std::string> out;
    for (auto& [k, v] : j_.items()) out.push_back(k);
    return out;
}

std::unique_ptr<DataValue> JsonValue::at(const std::string& key) const {
    if (!j_.is_object()) return nullptr;
    auto it = j_.find(key);
    if (it == j_.end()) return nullptr;
    return std::make_unique<JsonValue>(r_, p_, *it, field_ + "." + key);
}

GameObject* JsonValue::object(const std::string& path) const { return r_.object(p_, field_, path); }

Template JsonValue::templ(const std::string& name) const {
    Template t = r_.e.findTemplate(name);
    if (!t) fail("no template named \"" + name + "\"");
    return t;
}

bool JsonValue::known(std::string_view list, const std::string& name) const {
    if (!r_.known) return true;
    auto it = r_.known->find(std::string(list));
    return it == r_.known->end() || it->second.empty() || it->second.count(name);
}

}  // namespace

GameData::GameData(Engine& e) : e_(e) {}
GameData::~GameData() = default;

// A template file as read, waiting for its base (if it names one) to be known.
struct GameData::TemplateText {
    std::string name;
    std::string label;
    json j;
    std::string base;    // empty: inherits from nothing
    bool built = false;  // its objects exist
    bool merged = false; // j already holds what its bases give it
};

namespace {

// Where a derived template meets its base: object keys replace the base's; the
// k-th component of a type merges its fields over the base's k-th component of
// that type (a field's value is replaced whole), or over the base's component of
// the same family (see relatedKindIn), or joins the list; a child merges
// into the base's child of the same name or joins the children.
json mergeObject(const json& base, const json& own);

// Components of one family meet too: a component whose kind derives from a base
// component's kind takes that component's place, type and all, and keeps its values
// (a shooter's template can be a cube's with the shooter's component); one whose
// kind a base component derives from sets its values on that component, which keeps
// its own type. The first such component of the base, if any.
json* relatedKindIn(json& components, const std::string& type) {
    const ComponentKind* kind = ComponentRegistry::get().find(type);
    if (!kind) return nullptr;
    for (auto& b : components) {
        if (!b.is_object() || !b.contains("type") || !b["type"].is_string()) continue;
        std::string t = b["type"].get<std::string>();
        if (t == type) continue;
        const ComponentKind* other = ComponentRegistry::get().find(t);
        if (kind->is(t) || (other && other->is(type))) return &b;
    }
    return nullptr;
}

json mergeComponents(const json& base, const json& own) {
    if (!base.is_array() || !own.is_array()) return own;
    json out = base;
    std::map<std::string, int> seen;
    for (auto& c : own) {
        if (!c.is_object() || !c.contains("type") || !c["type"].is_string()) {
            out.push_back(c);  // refused when the objects are read
            continue;
        }
        std::string type = c["type"].get<std::string>();
        int k = seen[type]++;
        json* match = nullptr;
        for (auto& b : out)
            if (b.is_object() && b.value("type", json()) == type && k-- == 0) {
                match = &b;
                break;
            }
        bool related = false;
        if (!match) related = (match = relatedKindIn(out, type)) != nullptr;
        if (!match) {
            out.push_back(c);
            continue;
        }
        // The more derived of the two kinds is the one the object gets.
        std::string keep = related ? (*match)["type"].get<std::string>() : type;
        if (related && !ComponentRegistry::get().find(keep)->is(type)) keep = type;
        for (auto& [key, v] : c.items()) (*match)[key] = v;
        (*match)["type"] = keep;
    }
    return out;
}

std::string childName(const json& c) {
    if (c.is_object())
        if (auto it = c.find("name"); it != c.end() && it->is_string()) return it->get<std::string>();
    return "object";
}

json mergeChildren(const json& base, const json& own) {
    if (!base.is_array() || !own.is_array()) return own;
    json out = base;
    std::map<std::string, int> seen;
    for (auto& c : own) {
        std::string name = childName(c);
        int k = seen[name]++;
        json* match = nullptr;
        for (auto& b : out)
            if (childName(b) == name && k-- == 0) {
                match = &b;
                break;
            }
        if (match && match->is_object() && c.is_object()) *match = mergeObject(*match, c);
        else out.push_back(c);
    }
    return out;
}

json mergeObject(const json& base, const json& own) {
    if (!base.is_object() || !own.is_object()) return own;
    json out = base;
    for (auto& [k, v] : own.items()) {
        if (k == "components" && base.contains(k)) out[k] = mergeComponents(base[k], v);
        else if (k == "children" && base.contains(k)) out[k] = mergeChildren(base[k], v);
        else out[k] = v;
    }
    return out;
}

}  // namespace

void GameData::addTemplateText(const std::string& name, const std::string& text, const std::string& label) {
    json j = parseText(text, label);
    if (j.is_object() && j.contains("version")) {
        if (!j["version"].is_number_integer() || j["version"].get<int64_t>() != kFormatVersion)
            throw DataError(label + ": unsupported format version (this game reads version 1)");
        j.erase("version");
    }
    if (e_.findTemplate(name) || findTemplateText(name))
        throw DataError(label + ": a template named \"" + name + "\" exists already");
    auto t = std::make_unique<TemplateText>();
    t->name = name;
    t->label = label;
    if (j.is_object())
        if (auto it = j.find("base"); it != j.end()) {
            if (!it->is_string() || it->get<std::string>().empty())
                throw DataError(label + ": template \"" + name + "\": \"base\" must name a template");
            t->base = it->get<std::string>();
            j.erase(it);
        }
    t->j = std::move(j);
    templateTexts_.push_back(std::move(t));
}

GameData::TemplateText* GameData::findTemplateText(const std::string& name) const {
    for (auto& t : templateTexts_)
        if (t->name == name) return t.get();
    return nullptr;
}

// Gives t what its bases give it, once: a chain is walked to its end the first
// time any of its members is needed.
void GameData::inherit(TemplateText& t) {
    if (t.merged) return;
    std::vector<TemplateText*> chain{&t};
    for (TemplateText* at = &t; !at->base.empty() && !at->merged;) {
        TemplateText* base = findTemplateText(at->base);
        if (!base)
            throw DataError(at->label + ": template \"" + at->name + "\": its base \"" + at->base +
                            "\" is not a template file");
        if (std::find(chain.begin(), chain.end(), base) != chain.end()) {
            std::string circle;
            for (TemplateText* c : chain) circle += c->name + " -> ";
            throw DataError(at->label + ": template \"" + at->name + "\": its bases run in a circle: " + circle +
                            base->name);
        }
        chain.push_back(base);
        at = base;
    }
    // From the far end of the chain back to t, each on its base's merged text.
    for (size_t i = chain.size(); i-- > 0;) {
        TemplateText* c = chain[i];
        if (c->merged) continue;
        if (!c->base.empty()) {
            json own = std::move(c->j);
            const json& base = findTemplateText(c->base)->j;
            c->j = mergeObject(base, own);
            // the root's name is the template's own
            if (!own.contains("name") && c->j.is_object()) c->j.erase("name");
        }
        c->merged = true;
    }
}

// The objects of every template read so far, in the order the files came: the
// ids the game's objects get do not depend on which templates inherit.
void GameData::buildTemplates() {
    Reader r{e_, pending_};
    for (auto& t : templateTexts_) inherit(*t);
    for (auto& t : templateTexts_) {
        if (t->built) continue;
        GameObject* root = r.readObject(t->label, "", t->j, nullptr, nullptr, nullptr, t->name);
        e_.addTemplate({root->ref(), t->name});
        t->built = true;
    }
}

void GameData::addSceneText(int index, const std::string& text, const std::string& label) {
    buildTemplates();
    json j = parseText(text, label);
    Reader r{e_, pending_};
    if (!j.is_object()) throw DataError(label + ": expected an object with \"version\" and \"objects\"");
    for (auto& [k, v] : j.items())
        if (k != "version" && k != "objects") throw DataError(label + ": unknown field '" + k + "'");
    if (!j.contains("version") || !j["version"].is_number_integer() || j["version"].get<int64_t>() != kFormatVersion)
        throw DataError(label + ": missing or unsupported \"version\" (this game reads version 1)");
    if (!j.contains("objects") || !j["objects"].is_array())
        throw DataError(label + ": \"objects\" must be an array");
    if (index < 0 || index > 64) throw DataError(label + ": scene index out of range");
    while (int(scenes_.size()) <= index) scenes_.push_back(std::make_unique<Scene>());
    Scene& s = *scenes_[size_t(index)];
    if (!s.roots.empty()) throw DataError(label + ": scene " + std::to_string(index) + " is given twice");
    s.label = label;
    for (auto& oj : j["objects"]) s.roots.push_back(r.readObject(label, "", oj, nullptr, nullptr, &s.roots, "object"));
}

void GameData::resolve() {
    buildTemplates();
    Reader r{e_, pending_, &known_};
    for (auto& p : pending_) r.setFields(*p);
    pending_.clear();
}

void GameData::loadFolder(const std::filesystem::path& dir) {
    namespace fs = std::filesystem;
    fs::path manifest = dir / "game.json";
    if (std::error_code ec; !fs::exists(manifest, ec))
        throw DataError(manifest.string() + ": missing (is --data the game's data folder?)");
    std::string mtext = readFile(manifest);
    json m = parseText(mtext, manifest.string());
    if (!m.is_object() || !m.contains("scenes") || !m["scenes"].is_array())
        throw DataError(manifest.string() + ": expected {\"version\": 1, \"scenes\": [files]}");
    if (!m.contains("version") || m["version"] != kFormatVersion)
        throw DataError(manifest.string() + ": missing or unsupported \"version\" (this game reads version 1)");

    // The sounds that clip fields may name are the recipe book's.
    if (fs::path book = dir / "sounds.json"; fs::exists(book)) {
        json b = parseText(readFile(book), book.string());
        std::set<std::string> names;
        for (const char* section : {"clips", "music"})
            if (b.is_object() && b.contains(section) && b[section].is_object())
                for (auto& [k, v] : b[section].items()) names.insert(k);
        setKnownClips(std::move(names));
    }

    // Templates in name order, so that ids and errors do not depend on the file system.
    std::vector<fs::path> files;
    if (fs::is_directory(dir / "templates"))
        for (auto& f : fs::directory_iterator(dir / "templates"))
            if (f.path().extension() == ".json") files.push_back(f.path());
    std::sort(files.begin(), files.end());
    for (auto& f : files) addTemplateText(f.stem().string(), readFile(f), f.string());

    int index = 0;
    for (auto& s : m["scenes"]) {
        if (!s.is_string()) throw DataError(manifest.string() + ": \"scenes\" must list file names");
        fs::path p = insideDataFolder(dir, s.get<std::string>(), manifest.string());
        addSceneText(index++, readFile(p), p.string());
    }
    resolve();
}

void GameData::build(Engine& e, int index) {
    if (index < 0 || index >= sceneCount()) return;
    e.instantiateScene(scenes_[size_t(index)]->roots);
}

std::filesystem::path defaultDataDir() {
    // Beside the executable first (an installed game), then the source tree it
    // was built from.
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec)
        for (fs::path p : {exe.parent_path() / "data", exe.parent_path().parent_path() / "data"})
            if (fs::exists(p / "game.json", ec)) return p;
#ifdef SKY_DATA_DIR
    return SKY_DATA_DIR;
#else
    return "data";
#endif
}

}  // namespace sky::data
