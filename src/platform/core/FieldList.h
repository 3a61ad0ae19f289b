/*
 * Turns members of a behaviour into named fields that can be loaded from JSON, copied between
 * instances and dumped. A FieldList keeps three functions per field; Add builds them on the
 * FieldCodec for the member's type, and the vector codec calls its element's codec in turn.
 * Loading takes two passes, since a reference may name an object that does not exist yet: the
 * codecs run first and queue fixups in the FieldLoadContext, which must be run afterwards. Copying
 * has no second pass, so the maps in FieldCopyContext must be filled before any field is copied.
 */
#pragma once
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/core/Assets.h"
#include "platform/core/Ref.h"

namespace platform {

class Behaviour;
class SceneObject;
class Template;

// What a field loader needs from the file being loaded. References inside the file
// ("@Path/To/Child" or "@Path#Type") are fixed up once every object of the file exists.
struct FieldLoadContext {
    std::string file;
    // When unset, a template field accepts only null; a path fails with an error.
    std::function<const Template*(const std::string& path, std::string& error)> loadTemplate;
    // Called from the fixups, not during the first pass; null means there is no such object.
    std::function<SceneObject*(const std::string& path)> findObject;  // path below the file's root
    // The type name is empty when the reference has no '#'. The result is checked against the
    // field's type by the fixup.
    std::function<Behaviour*(SceneObject* object, const std::string& typeName)> findBehaviour;
    std::function<bool(const std::string& name)> spriteExists;  // unset: any name is accepted
    // Each entry holds a reference to this context, so run them while it is still alive and at the
    // same address. An entry that returns false has put the reason in its argument.
    std::vector<std::function<bool(std::string& error)>> fixups;
};

// Source-to-copy maps of one instantiation; references outside the copied tree stay as they are.
struct FieldCopyContext {
    // Keys are the originals, values the new copies; a missing key means the object is not part of
    // this instantiation.
    std::unordered_map<const SceneObject*, SceneObject*> objects;
    std::unordered_map<const Behaviour*, Behaviour*> behaviours;

    // Gives the copy that stands for a source, or the source itself when it was not copied. The
    // casts are unchecked, so the copy entered for a source must be of the same type as that
    // source.
    template <class T>
    T* Map(T* source) const {
        if (!source) return nullptr;
        // The base class of T decides which of the two maps is searched; anything that is not a
        // scene object is looked up as a behaviour.
        if constexpr (std::is_base_of_v<SceneObject, T>) {
            auto it = objects.find(source);
            return it == objects.end() ? source : static_cast<T*>(it->second);
        } else {
            auto it = behaviours.find(source);
            return it == behaviours.end() ? source : static_cast<T*>(it->second);
        }
    }
};

glm::vec4 ParseColor(const nlohmann::json& value, bool& ok);
std::string BehaviourTypeNameOf(const Behaviour& behaviour);

// How one member type is loaded from JSON, copied with reference remapping, and dumped.
template <class M, class Enable = void>
struct FieldCodec;

// Covers bool, enums, integers and floating-point numbers in one codec, since they share a plain
// assignment as their copy.
template <class M>
struct FieldCodec<M, std::enable_if_t<std::is_arithmetic_v<M> || std::is_enum_v<M>>> {
    static bool Load(const nlohmann::json& j, M& out, FieldLoadContext&, std::string& error) {
        // Tested before the integral branch because bool is an integral type too and would
        // otherwise demand a number.
        if constexpr (std::is_same_v<M, bool>) {
            if (!j.is_boolean()) return error = "expected true or false", false;
            out = j.get<bool>();
        } else if constexpr (std::is_enum_v<M>) {
            if (!j.is_number_integer()) return error = "expected an integer", false;
            out = static_cast<M>(j.get<int>());
        } else if constexpr (std::is_integral_v<M>) {
            if (!j.is_number_integer()) return error = "expected an integer", false;
            out = j.get<M>();
        } else {
            // Whole numbers pass as well, so 3 can be written for 3.0; the integer branches above
            // refuse 3.0.
            if (!j.is_number()) return error = "expected a number", false;
            out = j.get<M>();
        }
        return true;
    }
    static void Copy(const M& src, M& dst, const FieldCopyContext&) { dst = src; }
    static nlohmann::json Dump(const M& v) {
        // An enum added with Add is dumped as its number, matching what Load takes; AddEnum writes
        // names instead.
        if constexpr (std::is_enum_v<M>) return static_cast<int>(v);
        else return v;
    }
};

template <>
struct FieldCodec<std::string> {
    static bool Load(const nlohmann::json& j, std::string& out, FieldLoadContext&, std::string& error) {
        if (!j.is_string()) return error = "expected a string", false;
        out = j.get<std::string>();
        return true;
    }
    static void Copy(const std::string& src, std::string& dst, const FieldCopyContext&) { dst = src; }
    static nlohmann::json Dump(const std::string& v) { return v; }
};

template <int N>
struct FieldCodec<glm::vec<N, float, glm::defaultp>> {
    using V = glm::vec<N, float, glm::defaultp>;
    static bool Load(const nlohmann::json& j, V& out, FieldLoadContext&, std::string& error) {
        // Decided at compile time: assigning ParseColor's four-component result to a shorter
        // vector would not compile.
        if constexpr (N == 4) {
            if (j.is_string()) {  // colours may be written "#RRGGBB" or "#RRGGBBAA"
                bool ok = false;
                out = ParseColor(j, ok);
                return ok ? true : (error = "expected a colour \"#RRGGBB\" or \"#RRGGBBAA\"", false);
            }
        }
        if (!j.is_array() || j.size() != N) return error = "expected an array of " + std::to_string(N) + " numbers", false;
        for (int i = 0; i < N; ++i) {
            if (!j[i].is_number()) return error = "expected an array of " + std::to_string(N) + " numbers", false;
            // Components are stored as they pass, so [1, 2, "x"] fails with the first two already
            // written.
            out[i] = j[i].get<float>();
        }
        return true;
    }
    static void Copy(const V& src, V& dst, const FieldCopyContext&) { dst = src; }
    static nlohmann::json Dump(const V& v) {
        nlohmann::json a = nlohmann::json::array();
        for (int i = 0; i < N; ++i) a.push_back(v[i]);
        return a;
    }
};

template <int N>
struct FieldCodec<glm::vec<N, bool, glm::defaultp>> {
    using V = glm::vec<N, bool, glm::defaultp>;
    static bool Load(const nlohmann::json& j, V& out, FieldLoadContext&, std::string& error) {
        if (!j.is_array() || j.size() != N) return error = "expected an array of " + std::to_string(N) + " booleans", false;
        for (int i = 0; i < N; ++i) {
            if (!j[i].is_boolean()) return error = "expected an array of " + std::to_string(N) + " booleans", false;
            out[i] = j[i].get<bool>();
        }
        return true;
    }
    static void Copy(const V& src, V& dst, const FieldCopyContext&) { dst = src; }
    static nlohmann::json Dump(const V& v) {
        nlohmann::json a = nlohmann::json::array();
        for (int i = 0; i < N; ++i) a.push_back(static_cast<bool>(v[i]));
        return a;
    }
};

// Separate from the vector codec because the JSON form has three angles, not the four stored
// components. Load and Dump both use Euler degrees.
template <>
struct FieldCodec<glm::quat> {
    static bool Load(const nlohmann::json& j, glm::quat& out, FieldLoadContext& ctx, std::string& error);
    static void Copy(const glm::quat& src, glm::quat& dst, const FieldCopyContext&) { dst = src; }
    static nlohmann::json Dump(const glm::quat& v);
};

template <>
struct FieldCodec<const Template*> {
    static bool Load(const nlohmann::json& j, const Template*& out, FieldLoadContext& ctx, std::string& error);
    // The pointer is shared, not remapped: an instance and its copy refer to the same template.
    static void Copy(const Template* src, const Template*& dst, const FieldCopyContext&) { dst = src; }
    static nlohmann::json Dump(const Template* v);
};

template <>
struct FieldCodec<Sprite> {
    static bool Load(const nlohmann::json& j, Sprite& out, FieldLoadContext& ctx, std::string& error) {
        // Null clears the field, replacing any default the behaviour's constructor gave it.
        if (j.is_null()) return out = Sprite{}, true;
        if (!j.is_string()) return error = "expected a sprite name", false;
        out.name = j.get<std::string>();
        // An empty name means no sprite and is accepted without asking. The name is already stored
        // when the check fails.
        if (!out.name.empty() && ctx.spriteExists && !ctx.spriteExists(out.name))
            return error = "unknown sprite \"" + out.name + "\"", false;
        return true;
    }
    static void Copy(const Sprite& src, Sprite& dst, const FieldCopyContext&) { dst = src; }
    static nlohmann::json Dump(const Sprite& v) { return v.name; }
};

template <>
struct FieldCodec<AudioClip> {
    // Unlike sprites, clip names are not checked for existence here, so a misspelt one loads
    // without an error.
    static bool Load(const nlohmann::json& j, AudioClip& out, FieldLoadContext&, std::string& error) {
        if (j.is_null()) return out = AudioClip{}, true;
        if (!j.is_string()) return error = "expected a clip name", false;
        out.name = j.get<std::string>();
        return true;
    }
    static void Copy(const AudioClip& src, AudioClip& dst, const FieldCopyContext&) { dst = src; }
    static nlohmann::json Dump(const AudioClip& v) { return v.name; }
};

// References: "@Child/Path" for an object, "@Child/Path#TypeName" (or just "@Child/Path"
// for the first behaviour of the field's type) for a behaviour; "@" alone is the file's root.
bool ParseReferencePath(const std::string& text, std::string& path, std::string& typeName);

template <class T>
struct FieldCodec<Ref<T>> {
    // Returning true means only that the text is well formed. Whether the target exists is known
    // when the queued fixup runs.
    static bool Load(const nlohmann::json& j, Ref<T>& out, FieldLoadContext& ctx, std::string& error) {
        // Null is settled at once and queues no fixup.
        if (j.is_null()) return out = Ref<T>(), true;
        std::string path, typeName;
        if (!j.is_string() || !ParseReferencePath(j.get<std::string>(), path, typeName))
            return error = "expected a reference \"@Path/To/Object\" or \"@Path#Type\"", false;
        Ref<T>* target = &out;  // the behaviour outlives the load, so the address stays valid
        const std::string text = j.get<std::string>();
        // The strings are captured by value because the locals are gone by the time this runs; the
        // context is captured by reference.
        ctx.fixups.push_back([target, path, typeName, text, &ctx](std::string& err) {
            SceneObject* object = ctx.findObject(path);
            if (!object) return err = "dangling reference " + text, false;
            // An object reference ignores the type part: "@Door#Lock" resolves to the object Door.
            if constexpr (std::is_base_of_v<SceneObject, T>) {
                *target = Ref<T>(object);
            } else {
                Behaviour* found = ctx.findBehaviour(object, typeName);
                // The cast gives null both when nothing was found and when the behaviour has
                // another type, so one check handles both cases.
                T* typed = dynamic_cast<T*>(found);
                if (!typed) return err = "dangling reference " + text + " (no such behaviour)", false;
                *target = Ref<T>(typed);
            }
            return true;
        });
        return true;
    }
    // A reference to a child inside the copied tree ends up on that child's copy. One to an object
    // elsewhere is shared with the source.
    static void Copy(const Ref<T>& src, Ref<T>& dst, const FieldCopyContext& ctx) { dst = Ref<T>(ctx.Map(src.Get())); }
    static nlohmann::json Dump(const Ref<T>& v);
};

template <class M>
struct FieldCodec<std::vector<M>> {
    static bool Load(const nlohmann::json& j, std::vector<M>& out, FieldLoadContext& ctx, std::string& error) {
        if (!j.is_array()) return error = "expected an array", false;
        // The JSON array replaces the default elements; it does not add to them.
        out.clear();
        out.reserve(j.size());  // fixups keep element addresses: no reallocation after this
        for (size_t i = 0; i < j.size(); ++i) {
            // The element is created in its final place first and loaded there, because a
            // reference codec remembers the address it is given.
            out.emplace_back();
            if (!FieldCodec<M>::Load(j[i], out.back(), ctx, error)) {
                // Each level puts its index in front, so a bad number in [[1], ["x"]] reads "/1:
                // /0: expected a number".
                error = "/" + std::to_string(i) + ": " + error;
                return false;
            }
        }
        return true;
    }
    // The two vectors must be different objects, because dst is emptied before src is read.
    static void Copy(const std::vector<M>& src, std::vector<M>& dst, const FieldCopyContext& ctx) {
        dst.clear();
        dst.resize(src.size());
        for (size_t i = 0; i < src.size(); ++i) FieldCodec<M>::Copy(src[i], dst[i], ctx);
    }
    static nlohmann::json Dump(const std::vector<M>& v) {
        nlohmann::json a = nlohmann::json::array();
        for (const M& m : v) a.push_back(FieldCodec<M>::Dump(m));
        return a;
    }
};

// The serialisable fields of one behaviour type, described once in the type's
// `static void DescribeFields(FieldList& f)`; drives loading, copying and the state dump.
class FieldList {
public:
    // One field with its type erased. The functions cast the behaviour to the class the field was
    // added with and do not check it, so pass only behaviours of that class or derived from it.
    struct Field {
        std::string name;
        // Only recorded here: load runs on a value that is present and does not look at this flag.
        bool required = false;
        std::function<bool(const nlohmann::json&, Behaviour&, FieldLoadContext&, std::string&)> load;
        std::function<void(const Behaviour&, Behaviour&, const FieldCopyContext&)> copy;
        std::function<nlohmann::json(const Behaviour&)> dump;
    };

    // Captures the member pointer in three lambdas, which keeps the types C and M known after the
    // field is stored. For an inherited member C is deduced as the base class that declares it,
    // and the casts still fit.
    template <class C, class M>
    void Add(const std::string& name, M C::*member, bool required = false) {
        // The casts from Behaviour down to C below depend on this.
        static_assert(std::is_base_of_v<Behaviour, C>, "fields belong to behaviours");
        Field f;
        f.name = name;
        f.required = required;
        f.load = [member](const nlohmann::json& j, Behaviour& b, FieldLoadContext& ctx, std::string& err) {
            return FieldCodec<M>::Load(j, static_cast<C&>(b).*member, ctx, err);
        };
        f.copy = [member](const Behaviour& src, Behaviour& dst, const FieldCopyContext& ctx) {
            FieldCodec<M>::Copy(static_cast<const C&>(src).*member, static_cast<C&>(dst).*member, ctx);
        };
        f.dump = [member](const Behaviour& b) { return FieldCodec<M>::Dump(static_cast<const C&>(b).*member); };
        fields.push_back(std::move(f));
    }
    template <class C, class M>
    void Required(const std::string& name, M C::*member) {
        Add(name, member, true);
    }
    // An enum written by name in JSON ("Box", "Sphere"); `names` are in enum value order.
    template <class C, class E>
    void AddEnum(const std::string& name, E C::*member, std::vector<std::string> names) {
        static_assert(std::is_enum_v<E>);
        // The required flag keeps its default, so a field added this way is optional.
        Field f;
        f.name = name;
        f.load = [member, names](const nlohmann::json& j, Behaviour& b, FieldLoadContext&, std::string& err) {
            // Only strings can match; a number falls through to the error below even if it is a
            // valid enum value.
            if (j.is_string()) {
                for (size_t i = 0; i < names.size(); ++i) {
                    if (names[i] == j.get<std::string>()) {
                        // The position in the list becomes the value: with {"Box", "Sphere"},
                        // "Sphere" stores 1. The enum must therefore count from 0 without gaps.
                        static_cast<C&>(b).*member = static_cast<E>(i);
                        return true;
                    }
                }
            }
            std::string known;
            // The separator goes before each name but the first, giving for example: unknown name
            // "Cube" (one of Box, Sphere).
            for (const std::string& n : names) known += (known.empty() ? "" : ", ") + n;
            err = "unknown name " + j.dump() + " (one of " + known + ")";
            return false;
        };
        f.copy = [member](const Behaviour& src, Behaviour& dst, const FieldCopyContext&) {
            static_cast<C&>(dst).*member = static_cast<const C&>(src).*member;
        };
        f.dump = [member, names](const Behaviour& b) {
            const size_t i = static_cast<size_t>(static_cast<const C&>(b).*member);
            // A value past the end of the list is dumped as its number in a string, such as "5"
            // when there are two names.
            return nlohmann::json(i < names.size() ? names[i] : std::to_string(i));
        };
        fields.push_back(std::move(f));
    }

    // Fields come in the order in which they were added.
    const std::vector<Field>& All() const { return fields; }
    // Searches from the front, so the first of two equal names wins. The pointer is into the
    // vector and is valid only until another field is added.
    const Field* Find(const std::string& name) const {
        for (const Field& f : fields)
            if (f.name == name) return &f;
        return nullptr;
    }

private:
    std::vector<Field> fields;
};

}  // namespace platform
