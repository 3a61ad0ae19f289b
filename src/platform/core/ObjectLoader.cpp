/*
 * Turns parsed JSON into scene objects, either one template root or a list of scene roots. Build
 * guards each object against excess depth and JSON type errors, then BuildObject creates it,
 * applies its keys and calls Build again for its children. Work that needs the finished tree waits
 * in ctx.fixups and runs once the roots are recorded in fileRoots, which is where the lookups in
 * ctx search. A failure fills error with the file, a JSON pointer and a reason, and the objects
 * built so far are destroyed.
 */
#include "platform/core/ObjectLoader.h"

#include <algorithm>

#include "platform/core/PlatformResources.h"
#include "platform/core/PlatformScene.h"

namespace platform {

namespace {
// Keeps a slash inside a key from reading as a path separator in error pointers: "a/b~c" becomes
// "a~1b~0c".
std::string Escape(const std::string& key) {  // JSON pointer escaping
    std::string out;
    for (char c : key) {
        if (c == '~') out += "~0";
        else if (c == '/') out += "~1";
        else out += c;
    }
    return out;
}

// Objects in a chain from `o` down to its deepest descendant, `o` included. Only run on
// templates, which were themselves built within the depth limit.
int Height(const SceneObject& o) {
    int below = 0;
    for (const SceneObject* child : o.Children()) below = std::max(below, Height(*child));
    return below + 1;
}
}  // namespace

ObjectLoader::ObjectLoader(PlatformScene& scene, PlatformResources& resources, std::string file)
    : scene(scene), resources(resources), file(std::move(file)) {
    // The parameter of the same name has been moved from by now, so the member must be read. The
    // lambdas below capture this, so ctx is usable only while this loader stays alive at the same
    // address.
    ctx.file = this->file;
    ctx.spriteExists = resources.SpriteCheck();
    ctx.loadTemplate = [this](const std::string& path, std::string& error) {
        return this->resources.LoadTemplate(path, error);
    };
    // Paths start below the root in a template, where an empty path is the root itself. In a scene
    // the first segment picks the root: "Base/Gate" finds the root "Base" and then looks for
    // "Gate" in it. If two roots share a name, the first one decides the result, even when the
    // rest of the path is not found there.
    ctx.findObject = [this](const std::string& path) -> SceneObject* {
        if (fileRoots.empty()) return nullptr;
        if (!multiRoot) return path.empty() ? fileRoots[0] : fileRoots[0]->Find(path);
        const size_t slash = path.find('/');
        const std::string first = path.substr(0, slash);
        for (SceneObject* r : fileRoots) {
            if (r->Name() != first) continue;
            return slash == std::string::npos ? r : r->Find(path.substr(slash + 1));
        }
        return nullptr;
    };
    // An empty type name matches the object's first behaviour; otherwise the first one of that
    // exact type is returned. The object must not be null.
    ctx.findBehaviour = [](SceneObject* object, const std::string& typeName) -> Behaviour* {
        for (const auto& b : object->Behaviours())
            if (typeName.empty() || b->Type().name == typeName) return b.get();
        return nullptr;
    };
}

// An empty pointer means the whole document and is shown as "/". A bad scale on the first root of
// a bare list reads as the file, then "/0/scale", then the reason.
std::string ObjectLoader::Fail(const std::string& pointer, const std::string& reason) const {
    return file + ": " + (pointer.empty() ? "/" : pointer) + ": " + reason;
}

SceneObject* ObjectLoader::BuildTemplate(const nlohmann::json& j, std::string& error) {
    multiRoot = false;
    SceneObject* root = Build(j, nullptr, "", 1, error);
    if (!root) return nullptr;
    // Set only after Build has returned, so path lookups made while the template is still being
    // built find nothing; they have to wait for the fixups.
    fileRoots = {root};
    if (!ResolveFixups(error)) {
        scene.Destroy(root);
        return nullptr;
    }
    return root;
}

// Accepts a bare array or an object holding one under "objects"; base keeps the error pointers
// right for both forms. The caller's roots are written only on success.
bool ObjectLoader::BuildScene(const nlohmann::json& j, std::vector<SceneObject*>& roots, std::string& error) {
    const nlohmann::json* list = &j;
    std::string base;
    if (j.is_object() && j.contains("objects")) {
        list = &j["objects"];
        base = "/objects";
    }
    if (!list->is_array()) {
        error = Fail(base, "a scene is a list of root objects");
        return false;
    }
    multiRoot = true;
    for (size_t i = 0; i < list->size(); ++i) {
        SceneObject* root = Build((*list)[i], nullptr, base + "/" + std::to_string(i), 1, error);
        if (!root) {
            // Build has already destroyed the root that failed, so only the earlier ones are left
            // to remove.
            for (SceneObject* r : fileRoots) scene.Destroy(r);
            fileRoots.clear();
            return false;
        }
        fileRoots.push_back(root);
    }
    if (!ResolveFixups(error)) {
        for (SceneObject* r : fileRoots) scene.Destroy(r);
        fileRoots.clear();
        return false;
    }
    roots = fileRoots;
    return true;
}

// Runs the queued fixups in order and stops at the first failure. A fixup carries no pointer, so
// its error is reported at "/" and the reason alone has to tell what went wrong. Since ok starts
// false, a thrown JSON exception counts as a failure too.
bool ObjectLoader::ResolveFixups(std::string& error) {
    for (auto& fix : ctx.fixups) {
        std::string reason;
        bool ok = false;
        try {
            ok = fix(reason);
        } catch (const nlohmann::json::exception& e) {
            reason = PlatformResources::JsonReason(e);
        }
        if (!ok) {
            error = Fail("", reason);
            return false;
        }
    }
    ctx.fixups.clear();
    return true;
}

// Applies only the keys that are present, so a template instance keeps the template's values for
// the rest. Each error return assigns the message and then yields false through the comma
// operator. Keys applied before a failure are not undone here; the caller destroys the object.
bool ObjectLoader::ApplyPlacement(const nlohmann::json& j, SceneObject& o, const std::string& pointer,
                                  std::string& error) {
    std::string reason;
    if (j.contains("position")) {
        glm::vec3 v;
        if (!FieldCodec<glm::vec3>::Load(j["position"], v, ctx, reason)) return error = Fail(pointer + "/position", reason), false;
        o.SetLocalPosition(v);
    }
    if (j.contains("rotation")) {
        glm::quat q;
        if (!FieldCodec<glm::quat>::Load(j["rotation"], q, ctx, reason)) return error = Fail(pointer + "/rotation", reason), false;
        o.SetLocalRotation(q);
    }
    if (j.contains("scale")) {
        const nlohmann::json& s = j["scale"];
        glm::vec3 v;
        if (s.is_number()) v = glm::vec3(s.get<float>());  // a single number means uniform
        else if (!FieldCodec<glm::vec3>::Load(s, v, ctx, reason)) return error = Fail(pointer + "/scale", reason), false;
        o.SetLocalScale(v);
    }
    if (j.contains("layer")) {
        const nlohmann::json& l = j["layer"];
        // A value that is neither a string nor an integer, such as 3.0, leaves -1 in place and is
        // rejected by the range check below.
        int layer = -1;
        if (l.is_string()) layer = resources.LayerOf(l.get<std::string>());
        else if (l.is_number_integer()) layer = l.get<int>();
        if (layer < 0 || layer > 31)
            return error = Fail(pointer + "/layer", "unknown layer " + PlatformResources::JsonPreview(l)), false;
        o.SetLayer(layer);
    }
    if (j.contains("active")) {
        if (!j["active"].is_boolean()) return error = Fail(pointer + "/active", "expected true or false"), false;
        o.SetActive(j["active"].get<bool>());  // held inactive while building: no hooks run
    }
    if (j.contains("name")) {
        if (!j["name"].is_string()) return error = Fail(pointer + "/name", "expected a string"), false;
        o.SetName(j["name"].get<std::string>());
    }
    return true;
}

// Walks the keys of the JSON rather than the fields of the type, so a misspelt field is an error
// instead of being ignored. classKey is the key that named the class and is skipped; overrides
// pass null because their class comes from the map key.
bool ObjectLoader::ApplyFields(const nlohmann::json& j, Behaviour& b, const std::string& pointer, std::string& error,
                               const char* classKey) {
    const FieldList& fields = b.Type().fields;
    for (auto it = j.begin(); it != j.end(); ++it) {
        if ((classKey && it.key() == classKey) || it.key() == "enabled") continue;
        const FieldList::Field* f = fields.Find(it.key());
        if (!f) return error = Fail(pointer + "/" + Escape(it.key()), "unknown field of " + b.Type().name), false;
        std::string reason;
        bool loaded = false;
        try {
            loaded = f->load(it.value(), b, ctx, reason);
        } catch (const nlohmann::json::exception& e) {
            reason = PlatformResources::JsonReason(e);
        }
        if (!loaded) {
            // List fields report "/index: reason"; fold the index into the pointer. Only an
            // index: a template field's reason starts with the other file's (absolute) path.
            std::string sub;
            // For "/2: expected a number", cut is 2 and the text before it holds only slashes and
            // digits, so "/2" moves to the pointer. In a reason that starts with a path such as
            // "/data/x.json: ", a letter comes before cut, and the text stays whole.
            const size_t cut = reason.find(": ");
            if (reason.rfind('/', 0) == 0 && cut != std::string::npos &&
                reason.find_first_not_of("/0123456789") >= cut) {
                sub = reason.substr(0, cut);
                reason = reason.substr(cut + 2);
            }
            error = Fail(pointer + "/" + Escape(it.key()) + sub, reason);
            return false;
        }
    }
    // Applied after the loop, wherever the key stands in the JSON, so the fields are already
    // loaded when the enabled state changes.
    if (j.contains("enabled")) {
        if (!j["enabled"].is_boolean()) return error = Fail(pointer + "/enabled", "expected true or false"), false;
        b.SetEnabled(j["enabled"].get<bool>());
    }
    return true;
}

SceneObject* ObjectLoader::Build(const nlohmann::json& j, SceneObject* parent, const std::string& pointer, int depth,
                                 std::string& error) {
    // Checked before any work: a hostile chain of children must not use up the stack.
    if (depth > PlatformResources::kMaxObjectDepth)
        return error = Fail(pointer, "objects nested more than " + std::to_string(PlatformResources::kMaxObjectDepth) +
                                         " deep"),
               nullptr;
    // A value of a wrong JSON type that a reader did not test for is a content error too. The
    // innermost object catches it, so the pointer names the object it belongs to.
    SceneObject* created = nullptr;
    try {
        // created is passed by reference so that the handler below can destroy a half-built object
        // when an exception skips BuildObject's own cleanup. On its ordinary error returns
        // BuildObject has already destroyed the object.
        return BuildObject(j, parent, pointer, depth, created, error);
    } catch (const nlohmann::json::exception& e) {
        if (created) scene.Destroy(created);
        error = Fail(pointer, PlatformResources::JsonReason(e));
        return nullptr;
    }
}

// Works in a fixed order: create or instantiate, placement, components, overrides, children, and
// last the check for unknown keys. Once o is set, each error return must destroy it before
// returning null, or a partial object would stay in the scene.
SceneObject* ObjectLoader::BuildObject(const nlohmann::json& j, SceneObject* parent, const std::string& pointer,
                                       int depth, SceneObject*& o, std::string& error) {
    if (!j.is_object()) return error = Fail(pointer, "expected an object"), nullptr;
    if (j.contains("template")) {
        if (!j["template"].is_string()) return error = Fail(pointer + "/template", "expected a template path"), nullptr;
        std::string reason;
        const Template* t = resources.LoadTemplate(j["template"].get<std::string>(), reason);
        if (!t) return error = Fail(pointer + "/template", reason), nullptr;
        const int height = Height(*t->Root());
        // The template's root sits at depth itself, hence the minus one: a template of height 3
        // placed at depth 5 fills levels 5, 6 and 7. Checking before Instantiate means there is
        // nothing to destroy yet.
        if (depth + height - 1 > PlatformResources::kMaxObjectDepth)
            return error = Fail(pointer + "/template",
                                "objects nested more than " + std::to_string(PlatformResources::kMaxObjectDepth) +
                                    " deep with the template's own " + std::to_string(height)),
                   nullptr;
        o = scene.Instantiate(*t, parent ? parent : scene.TemplateHolder(), false);
    } else {
        // A template instance may leave out its name because its root already has one. A plain
        // object is created with an empty name, which ApplyPlacement then replaces.
        if (!j.contains("name")) return error = Fail(pointer, "missing required field \"name\""), nullptr;
        o = scene.CreateDetached("", parent);
    }
    if (!ApplyPlacement(j, *o, pointer, error)) return scene.Destroy(o), nullptr;

    if (j.contains("components")) {
        const nlohmann::json& list = j["components"];
        if (!list.is_array()) return error = Fail(pointer + "/components", "expected an array"), scene.Destroy(o), nullptr;
        for (size_t i = 0; i < list.size(); ++i) {
            const std::string at = pointer + "/components/" + std::to_string(i);
            const nlohmann::json& c = list[i];
            // A behaviour with a field of its own called "type" names its class under "class".
            const char* classKey = c.is_object() && c.contains("class") ? "class" : "type";
            // When "class" is present it names the behaviour, and "type" then goes through
            // ApplyFields as an ordinary field.
            if (!c.is_object() || !c.contains(classKey) || !c[classKey].is_string())
                return error = Fail(at, "a component needs a \"type\""), scene.Destroy(o), nullptr;
            const std::string typeName = c[classKey].get<std::string>();
            const BehaviourType* type = BehaviourTypes::Find(typeName);
            if (!type) return error = Fail(at + "/" + classKey, "unknown type " + typeName), scene.Destroy(o), nullptr;
            Behaviour* b = nullptr;
            // Finds the first behaviour of that type, so a second entry of the same type changes
            // the same one again. If the instance has none, one is added below.
            if (j.contains("template")) b = ctx.findBehaviour(o, typeName);  // an override of the instance's own
            if (!b) b = o->AddBehaviour(*type);
            for (const FieldList::Field& f : type->fields.All())
                if (f.required && !c.contains(f.name) && !j.contains("template"))
                    return error = Fail(at, "missing required field \"" + f.name + "\""), scene.Destroy(o), nullptr;
            if (!ApplyFields(c, *b, at, error, classKey)) return scene.Destroy(o), nullptr;
        }
    }
    if (j.contains("overrides")) {
        const nlohmann::json& map = j["overrides"];
        if (!map.is_object()) return error = Fail(pointer + "/overrides", "expected an object"), scene.Destroy(o), nullptr;
        // A key is an object path and a type joined by '#'. In "Turret/Barrel#Gun" hash is 13,
        // giving "Turret/Barrel" and "Gun"; "#Gun" addresses this object itself. This runs before
        // "children" is read, so a path cannot reach objects listed there.
        for (auto it = map.begin(); it != map.end(); ++it) {
            const std::string at = pointer + "/overrides/" + Escape(it.key());
            const size_t hash = it.key().find('#');
            const std::string path = it.key().substr(0, hash);
            const std::string typeName = hash == std::string::npos ? "" : it.key().substr(hash + 1);
            SceneObject* target = path.empty() ? o : o->Find(path);
            Behaviour* b = target ? ctx.findBehaviour(target, typeName) : nullptr;
            // The type name is required here because findBehaviour would take an empty one as a
            // match for the first behaviour.
            if (!b || typeName.empty()) return error = Fail(at, "no behaviour " + it.key() + " in the template"), scene.Destroy(o), nullptr;
            if (!ApplyFields(it.value(), *b, at, error, nullptr)) return scene.Destroy(o), nullptr;
        }
    }
    if (j.contains("children")) {
        const nlohmann::json& list = j["children"];
        if (!list.is_array()) return error = Fail(pointer + "/children", "expected an array"), scene.Destroy(o), nullptr;
        // A failed child has already destroyed itself and filled error with its full pointer, so
        // the message passes up unchanged while each ancestor destroys its own object.
        for (size_t i = 0; i < list.size(); ++i)
            if (!Build(list[i], o, pointer + "/children/" + std::to_string(i), depth + 1, error))
                return scene.Destroy(o), nullptr;
    }
    // Rejects misspelt keys such as "postion", which would otherwise be ignored silently. A new
    // key read anywhere above must also be added to this list, or objects that use it will fail to
    // load.
    for (auto it = j.begin(); it != j.end(); ++it) {
        static const char* known[] = {"name", "layer", "active", "position", "rotation", "scale",
                                      "components", "children", "template", "overrides"};
        bool ok = false;
        for (const char* k : known) ok = ok || it.key() == k;
        if (!ok) return error = Fail(pointer + "/" + Escape(it.key()), "unknown key"), scene.Destroy(o), nullptr;
    }
    return o;
}

}  // namespace platform
