// Reading scene and template files into prototype objects. This is the only place
// that knows the JSON library.
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/core/fields.h"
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

// Byte offset to "line L, column C" for parse errors.
std::string position(const std::string& text, size_t byte) {
    size_t line = 1, col = 1;
    for (size_t i = 0; i < byte && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            col = 1;
        } else {
            ++col;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(col);
}

json parseText(const std::string& text, const std::string& label) {
    try {
        return json::parse(text);
    } catch (const json::parse_error& e) {
        throw DataError(label + ": not valid JSON at " + position(text, e.byte > 0 ? e.byte - 1 : 0));
    } catch (const json::exception& e) {
        throw DataError(label + ": not readable JSON (" + std::string(e.what()) + ")");
    }
}

std::string readFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) throw DataError(p.string() + ": cannot be read");
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

const std::map<std::string, render::MeshKind>& meshNames() {
    static const std::map<std::string, render::MeshKind> m = {
        {"cube", render::MeshKind::Cube}, {"sphere", render::MeshKind::Sphere},
        {"ship", render::MeshKind::Ship}, {"wall", render::MeshKind::WallSegment},
        {"quad", render::MeshKind::Quad}};
    return m;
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

struct Reader {
    Engine& e;
    std::vector<std::unique_ptr<GameData::Pending>>& pending;
    const std::set<std::string>* clips = nullptr;

    [[noreturn]] void fail(const GameData::Pending& p, const std::string& field, const std::string& what) {
        std::string where = p.label + ": " + (p.path.empty() ? "(root)" : p.path);
        if (!field.empty()) where += ": field '" + field + "'";
        throw DataError(where + ": " + what);
    }
    [[noreturn]] void failAt(const std::string& label, const std::string& path, const std::string& what) {
        throw DataError(label + ": " + (path.empty() ? "(root)" : path) + ": " + what);
    }

    float number(const GameData::Pending& p, const std::string& f, const json& j) {
        if (!j.is_number()) fail(p, f, "expected a number, got " + typeName(j));
        double d = j.get<double>();
        if (!std::isfinite(d) || std::fabs(d) > 3.0e38) fail(p, f, "number out of range");
        return float(d);
    }
    int integer(const GameData::Pending& p, const std::string& f, const json& j) {
        if (!j.is_number_integer()) fail(p, f, "expected an integer, got " + typeName(j));
        if (j.is_number_unsigned()) {
            if (j.get<uint64_t>() > uint64_t(std::numeric_limits<int>::max())) fail(p, f, "integer out of range");
        } else {
            int64_t v = j.get<int64_t>();
            if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
                fail(p, f, "integer out of range");
        }
        return int(j.get<int64_t>());
    }
    Vec3 vec3(const GameData::Pending& p, const std::string& f, const json& j) {
        if (!j.is_array() || j.size() != 3) fail(p, f, "expected [x, y, z], got " + typeName(j));
        return {number(p, f, j[0]), number(p, f, j[1]), number(p, f, j[2])};
    }
    Color color(const GameData::Pending& p, const std::string& f, const json& j) {
        if (j.is_string()) {
            std::string s = j.get<std::string>();
            if ((s.size() == 7 || s.size() == 9) && s[0] == '#' &&
                s.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos) {
                auto byte = [&](int i) { return float(std::stoi(s.substr(size_t(i), 2), nullptr, 16)) / 255.f; };
                return {byte(1), byte(3), byte(5), s.size() == 9 ? byte(7) : 1.f};
            }
            fail(p, f, "expected a colour \"#rrggbb\" or [r, g, b, a], got \"" + s + "\"");
        }
        if (!j.is_array() || (j.size() != 3 && j.size() != 4))
            fail(p, f, "expected a colour [r, g, b] or [r, g, b, a], got " + typeName(j));
        return {number(p, f, j[0]), number(p, f, j[1]), number(p, f, j[2]), j.size() == 4 ? number(p, f, j[3]) : 1.f};
    }
    std::string string(const GameData::Pending& p, const std::string& f, const json& j) {
        if (!j.is_string()) fail(p, f, "expected a string, got " + typeName(j));
        return j.get<std::string>();
    }
    Template templ(const GameData::Pending& p, const std::string& f, const json& j) {
        if (j.is_null()) return {};
        std::string name = string(p, f, j);
        Template t = e.findTemplate(name);
        if (!t) fail(p, f, "no template named \"" + name + "\"");
        return t;
    }
    AudioClip clip(const GameData::Pending& p, const std::string& f, const json& j) {
        if (j.is_null()) return {};
        std::string name = string(p, f, j);
        if (clips && !clips->empty() && !clips->count(name)) fail(p, f, "no sound named \"" + name + "\"");
        return {name};
    }
    render::Material material(const GameData::Pending& p, const std::string& f, const json& j) {
        if (!j.is_object()) fail(p, f, "expected a material {\"color\", \"lit\", \"glow\"}, got " + typeName(j));
        render::Material m;
        for (auto& [k, v] : j.items()) {
            if (k == "color") m.color = color(p, f + ".color", v);
            else if (k == "lit") {
                if (!v.is_boolean()) fail(p, f + ".lit", "expected a boolean, got " + typeName(v));
                m.lit = v.get<bool>();
            } else if (k == "glow") m.glow = number(p, f + ".glow", v);
            else fail(p, f, "unknown material key '" + k + "'");
        }
        return m;
    }
    GameObject* object(const GameData::Pending& p, const std::string& f, const json& j) {
        std::string path = string(p, f, j);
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

    template <class T, class Fn>
    std::vector<T> list(const GameData::Pending& p, const std::string& f, const json& j, Fn one) {
        if (!j.is_array()) fail(p, f, "expected an array, got " + typeName(j));
        std::vector<T> out;
        for (size_t i = 0; i < j.size(); ++i) out.push_back(one(p, f + "[" + std::to_string(i) + "]", j[i]));
        return out;
    }

    void setField(const GameData::Pending& p, Component& c, const FieldInfo& fi, const json& j) {
        void* a = fi.addr(c);
        const std::string& f = fi.name;
        using FT = FieldType;
        switch (fi.type) {
            case FT::Bool:
                if (!j.is_boolean()) fail(p, f, "expected a boolean, got " + typeName(j));
                *static_cast<bool*>(a) = j.get<bool>();
                break;
            case FT::Int: *static_cast<int*>(a) = integer(p, f, j); break;
            case FT::Float: *static_cast<float*>(a) = number(p, f, j); break;
            case FT::String: *static_cast<std::string*>(a) = string(p, f, j); break;
            case FT::Vec3: *static_cast<Vec3*>(a) = vec3(p, f, j); break;
            case FT::Color: *static_cast<Color*>(a) = color(p, f, j); break;
            case FT::Template: *static_cast<Template*>(a) = templ(p, f, j); break;
            case FT::Object:
                *static_cast<ObjRef*>(a) = j.is_null() ? ObjRef{} : object(p, f, j)->ref();
                break;
            case FT::ComponentRef: {
                if (j.is_null()) break;
                GameObject* o = object(p, f, j);
                if (!fi.bind(a, o)) fail(p, f, "object \"" + j.get<std::string>() + "\" has no " + fi.targetKind);
                break;
            }
            case FT::Material: *static_cast<render::Material*>(a) = material(p, f, j); break;
            case FT::Mesh: {
                std::string s = string(p, f, j);
                auto it = meshNames().find(s);
                if (it == meshNames().end())
                    fail(p, f, "unknown mesh \"" + s + "\" (cube, sphere, ship, wall, quad)");
                *static_cast<render::MeshKind*>(a) = it->second;
                break;
            }
            case FT::FloatList:
                *static_cast<std::vector<float>*>(a) =
                    list<float>(p, f, j, [this](const auto& pp, const auto& ff, const auto& jj) { return number(pp, ff, jj); });
                break;
            case FT::IntList:
                *static_cast<std::vector<int>*>(a) =
                    list<int>(p, f, j, [this](const auto& pp, const auto& ff, const auto& jj) { return integer(pp, ff, jj); });
                break;
            case FT::ColorList:
                *static_cast<std::vector<Color>*>(a) =
                    list<Color>(p, f, j, [this](const auto& pp, const auto& ff, const auto& jj) { return color(pp, ff, jj); });
                break;
            case FT::TemplateList:
                *static_cast<std::vector<Template>*>(a) =
                    list<Template>(p, f, j, [this](const auto& pp, const auto& ff, const auto& jj) { return templ(pp, ff, jj); });
                break;
            case FT::StringList:
                *static_cast<std::vector<std::string>*>(a) =
                    list<std::string>(p, f, j, [this](const auto& pp, const auto& ff, const auto& jj) { return string(pp, ff, jj); });
                break;
            case FT::Clip: *static_cast<AudioClip*>(a) = clip(p, f, j); break;
            case FT::ClipList:
                *static_cast<std::vector<AudioClip>*>(a) =
                    list<AudioClip>(p, f, j, [this](const auto& pp, const auto& ff, const auto& jj) { return clip(pp, ff, jj); });
                break;
            case FT::ObjectList:
                *static_cast<std::vector<ObjRef>*>(a) = list<ObjRef>(
                    p, f, j, [this](const auto& pp, const auto& ff, const auto& jj) { return object(pp, ff, jj)->ref(); });
                break;
            case FT::MaterialList:
                *static_cast<std::vector<render::Material>*>(a) = list<render::Material>(
                    p, f, j, [this](const auto& pp, const auto& ff, const auto& jj) { return material(pp, ff, jj); });
                break;
        }
    }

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
                const FieldInfo* fi = kind->field(k);
                if (!fi) fail(p, std::string(c->kindName()) + "." + k, "unknown field of " + kind->name);
                try {
                    setField(p, *c, *fi, v);
                    if (fi->check)
                        if (std::string why = fi->check(fi->addr(*c)); !why.empty()) fail(p, k, why);
                } catch (const DataError& err) {
                    // name the component in the message too
                    std::string m = err.what();
                    auto at = m.find("field '" + k + "'");
                    if (at != std::string::npos) m.insert(at + 7, std::string(c->kindName()) + ".");
                    throw DataError(m);
                }
            }
        }
    }
};

}  // namespace

GameData::GameData(Engine& e) : e_(e) {}
GameData::~GameData() = default;

void GameData::addTemplateText(const std::string& name, const std::string& text, const std::string& label) {
    json j = parseText(text, label);
    Reader r{e_, pending_};
    if (j.is_object() && j.contains("version")) {
        if (!j["version"].is_number_integer() || j["version"].get<int64_t>() != kFormatVersion)
            throw DataError(label + ": unsupported format version (this game reads version 1)");
        j.erase("version");
    }
    if (e_.findTemplate(name)) throw DataError(label + ": a template named \"" + name + "\" exists already");
    GameObject* root = r.readObject(label, "", j, nullptr, nullptr, nullptr, name);
    e_.addTemplate({root->ref(), name});
}

void GameData::addSceneText(int index, const std::string& text, const std::string& label) {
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
    Reader r{e_, pending_, &clips_};
    for (auto& p : pending_) r.setFields(*p);
    pending_.clear();
}

void GameData::loadFolder(const std::filesystem::path& dir) {
    namespace fs = std::filesystem;
    fs::path manifest = dir / "game.json";
    if (!fs::exists(manifest)) throw DataError(manifest.string() + ": missing (is --data the game's data folder?)");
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
        fs::path p = dir / s.get<std::string>();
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
