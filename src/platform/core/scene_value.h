#pragma once
// How a scene or template file spells a value of one C++ type. The loader hands a
// field's value to the reader of the field's type as a DataValue; the reader takes
// it apart and refuses what it cannot read with a message, and the DataValue says
// where in which file the value stands. Each facility declares the readers of its
// own types next to them (materials and meshes in render, clips in audio), so the
// core knows none of them:
//
//   template <> struct SceneValue<Material> {
//       static void read(const DataValue& v, Material& out);
//   };
//
// A type whose values name scene objects also gives `remap`, which points a copy of
// a template at its own parts; a numeric type gives `numbers`, which range hints on
// its fields check.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/ref.h"

namespace sky {

class GameObject;
struct Template;

// One value in a file, with its place (file, object path, field) for messages.
class DataValue {
public:
    virtual ~DataValue() = default;

    virtual bool isNull() const = 0;
    virtual bool isString() const = 0;
    virtual bool isArray() const = 0;
    virtual bool isObject() const = 0;
    // "a string", "an array", ...: what the file gave, for messages.
    virtual std::string typeName() const = 0;

    // The value read as one type; each refuses a value of another type.
    virtual bool boolean() const = 0;
    virtual float number() const = 0;  // finite and within float range
    virtual int integer() const = 0;
    virtual std::string string() const = 0;

    // Parts of an array or an object; they name their place as field[2] or field.color.
    virtual size_t size() const = 0;  // refuses anything but an array
    virtual std::unique_ptr<DataValue> at(size_t index) const = 0;
    virtual std::vector<std::string> keys() const = 0;  // refuses anything but an object
    virtual std::unique_ptr<DataValue> at(const std::string& key) const = 0;  // null when absent

    // Names the loader resolves: an object path (in a template, relative to its root,
    // "." for the root itself; in a scene, from a root object's name), the object the
    // field belongs to, a template, a name from a list the game was given ("sound").
    virtual GameObject* object(const std::string& path) const = 0;
    virtual GameObject* self() const = 0;
    virtual Template templ(const std::string& name) const = 0;
    virtual bool known(std::string_view list, const std::string& name) const = 0;

    // Refuses the value: the message names file, object path and field.
    [[noreturn]] virtual void fail(const std::string& what) const = 0;
};

// Where the objects of a template went in a copy of it; null for objects outside.
using RefMap = std::function<GameObject*(const GameObject*)>;

// The reader of values of type V. Left undefined for types nobody declared a
// reader for, so a field of such a type does not build.
template <class V>
struct SceneValue;

template <>
struct SceneValue<bool> {
    static void read(const DataValue& v, bool& out) { out = v.boolean(); }
};
template <>
struct SceneValue<int> {
    static void read(const DataValue& v, int& out) { out = v.integer(); }
    static void numbers(const int& x, std::vector<double>& out) { out.push_back(x); }
};
template <>
struct SceneValue<float> {
    static void read(const DataValue& v, float& out) { out = v.number(); }
    static void numbers(const float& x, std::vector<double>& out) { out.push_back(x); }
};
template <>
struct SceneValue<std::string> {
    static void read(const DataValue& v, std::string& out) { out = v.string(); }
};
template <>
struct SceneValue<Vec3> {
    static void read(const DataValue& v, Vec3& out);
};
// "#rrggbb", "#rrggbbaa", [r, g, b] or [r, g, b, a].
template <>
struct SceneValue<Color> {
    static void read(const DataValue& v, Color& out);
};
template <>
struct SceneValue<ObjRef> {
    static void read(const DataValue& v, ObjRef& out);
    static void remap(ObjRef& r, const RefMap& m);
};

template <class V>
concept ReadableValue = requires(const DataValue& d, V& v) { SceneValue<V>::read(d, v); };
template <class V>
concept ValueWithRefs = requires(V& v, const RefMap& m) { SceneValue<V>::remap(v, m); };
template <class V>
concept NumericValue = requires(const V& v, std::vector<double>& out) { SceneValue<V>::numbers(v, out); };

template <>
struct SceneValue<Template> {
    static void read(const DataValue& v, Template& out);  // a template's name, or null
};

// A list of values of a readable type, as a JSON array.
template <class V>
struct SceneValue<std::vector<V>> {
    static void read(const DataValue& v, std::vector<V>& out) {
        size_t n = v.size();
        std::vector<V> list(n);
        for (size_t i = 0; i < n; ++i) SceneValue<V>::read(*v.at(i), list[i]);
        out = std::move(list);
    }
    static void remap(std::vector<V>& list, const RefMap& m)
        requires ValueWithRefs<V>
    {
        for (auto& x : list) SceneValue<V>::remap(x, m);
    }
    static void numbers(const std::vector<V>& list, std::vector<double>& out)
        requires NumericValue<V>
    {
        for (auto& x : list) SceneValue<V>::numbers(x, out);
    }
};

}  // namespace sky
