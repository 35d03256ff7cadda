/*
 * Turns the JSON text of scenes and templates into trees of entities and components, and copies
 * such trees. Text passes a shape check and the parser, then SceneBuilder builds entities
 * recursively while references between them wait as fixups in the LoadContext. Resolve has to come
 * after the whole tree is built, because a reference may name an entity further down the file. Bad
 * data is thrown as LoadError and becomes a failed result in the load functions, so a half-built
 * tree is not returned. Copying also takes two passes: Cloner duplicates the tree and records old
 * and new pointers, then Remap redirects the references.
 */
#include "platform/scene/SceneFile.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <unordered_map>
#include <unordered_set>

#include "platform/core/FileRead.h"
#include "platform/core/JsonShape.h"
#include "platform/core/Log.h"
#include "platform/scene/Component.h"

namespace wk {

// Gives null when no entity of the list matches the path; ApplyOverrides turns that into an error,
// and Resolve hands it on to the fixup to judge.
Entity* FindInList(const std::vector<std::unique_ptr<Entity>>& list, std::string_view path);

// Builds entities from file data. A friend of the scene classes: it assembles trees that are not
// in any live scene yet, so no hook runs while it works.
class SceneBuilder {
 public:
  explicit SceneBuilder(LoadContext& ctx) : ctx_(ctx) {}

  // `pointer`: where `j` is in the file, as a JSON pointer ("/entities/0/children/2").
  std::unique_ptr<Entity> Build(const Json& j, const std::string& parent_path,
                                const std::string& pointer) {
    if (!j.is_object()) {
      // The entity has no name yet, so the error is reported against its parent.
      ctx_.entity_path = parent_path;
      ctx_.component.clear();
      ctx_.Fail("an entity must be an object, got " + JsonKindName(j));
    }
    std::string name = "Entity";
    if (auto it = j.find("name"); it != j.end()) {
      if (!it->is_string()) Fail(parent_path + "/?", "\"name\" must be a string");
      name = it->get<std::string>();
    }
    const std::string path = parent_path.empty() ? name : parent_path + "/" + name;
    ctx_.entity_path = path;
    ctx_.component.clear();

    std::unique_ptr<Entity> e;
    if (auto it = j.find("template"); it != j.end()) {
      if (!it->is_string()) Fail(path, "\"template\" must be a template name");
      const std::string tname = it->get<std::string>();
      // A template that (through others) contains itself would load forever.
      if (TemplatesLoading().count(tname))
        Fail(path, "template \"" + CutForMessage(tname) + "\" contains itself");
      World* w = World::TryCurrent();
      // Erasing in the destructor takes the name out again even if the copy throws, so a failed
      // template can be tried again later. The guard refers to tname, which outlives it.
      struct Loading {
        const std::string& name;
        explicit Loading(const std::string& n) : name(n) { TemplatesLoading().insert(name); }
        ~Loading() { TemplatesLoading().erase(name); }
      };
      {
        Loading loading(tname);
        // Without a current world there is nobody to ask for templates; e stays null and the check
        // below reports it like any other failed load.
        if (w) e = w->TemplateCopy(TemplateRef{tname});
      }
      if (!e) Fail(path, "template \"" + CutForMessage(tname) + "\" could not be loaded");
      e->source_template_ = tname;
      ctx_.entity_path = path;
    } else {
      e = std::make_unique<Entity>(name);
    }
    // A template copy takes the name given by this entry, or "Entity" if the entry has none, in
    // place of the name of the template's root.
    e->name_ = name;

    // These keys are applied after the template was copied, so a value written here replaces the
    // template's and a key left out keeps it. Keys with their own handling are skipped, and an
    // unknown key fails the load, which catches misspellings.
    for (auto it = j.begin(); it != j.end(); ++it) {
      const std::string& key = it.key();
      const Json& v = it.value();
      if (key == "name" || key == "template" || key == "components" || key == "children" ||
          key == "overrides")
        continue;
      if (key == "tag") {
        if (!v.is_string()) Fail(path, "\"tag\" must be a string");
        e->tag_ = v.get<std::string>();
      } else if (key == "layer") {
        // The range is tested on the 64-bit value before narrowing to int: 4294967296 is refused
        // here, where a direct read as int could wrap it to 0. A number written as 3.0 is not an
        // integer to the parser and is refused too.
        if (!v.is_number_integer() || v.get<int64_t>() < 0 || v.get<int64_t>() > 31)
          Fail(path, "\"layer\" must be an integer 0..31");
        e->layer_ = v.get<int>();
      } else if (key == "active") {
        if (!v.is_boolean()) Fail(path, "\"active\" must be true or false");
        e->active_self_ = v.get<bool>();
      } else if (key == "position") {
        Vec3 p;
        ReadVec(v, &p.x, "position");
        e->transform_.set_local_position(p);
      } else if (key == "rotation") {
        Quat q;
        ctx_.PushField("rotation");
        Codec<Quat>::Read(q, v, ctx_);
        ctx_.Pop();
        e->transform_.set_local_rotation(q);
      } else if (key == "scale") {
        Vec3 s;
        ReadVec(v, &s.x, "scale");
        e->transform_.set_local_scale(s);
      } else {
        Fail(path, "unknown key \"" + CutForMessage(key) + "\"");
      }
    }
    if (ctx_.origins) ctx_.origins->entities[e.get()] = pointer;
    if (auto it = j.find("overrides"); it != j.end()) {
      if (e->source_template_.empty())
        Fail(path, "\"overrides\" change fields of a template's parts: give a \"template\" first");
      ApplyOverrides(*e, *it, path);
    }

    if (auto it = j.find("components"); it != j.end()) {
      if (!it->is_array()) Fail(path, "\"components\" must be a list");
      // Counts positions in the file's "components" list, not in components_: with a template that
      // brought two components, the first one listed here is recorded as 0 although it is the
      // third on the entity.
      int k = 0;
      for (const Json& cj : *it) {
        Component* c = BuildComponent(*e, cj, path);
        if (ctx_.origins) ctx_.origins->components[c] = k;
        ++k;
      }
    }
    if (auto it = j.find("children"); it != j.end()) {
      if (!it->is_array()) Fail(path, "\"children\" must be a list");
      size_t k = 0;
      for (const Json& ch : *it) {
        auto child = Build(ch, path, pointer + "/children/" + std::to_string(k++));
        // The raw parent pointer stays valid when e is returned and moved, since moving a
        // unique_ptr does not move the entity it owns.
        child->set_parent_pointer(e.get());
        e->children_.push_back(std::move(child));
      }
    }
    return e;
  }

  // Looks up each stored reference among the given roots and lets the fixup store the target, or
  // reject it by returning a text; an empty text means success. The roots must hold the complete
  // tree, and the first rejection ends the load.
  void Resolve(const std::vector<std::unique_ptr<Entity>>& roots) {
    for (const LoadContext::Fixup& f : ctx_.fixups) {
      Entity* target = FindInList(roots, f.path);
      const std::string err = f.resolve(target);
      if (!err.empty())
        throw LoadError{f.where + ": " + err + " (\"" + CutForMessage(f.path) + "\")"};
    }
  }

  // Sets the scene pointer on the root alone and hands ownership to the scene.
  static void AddRoot(Scene& s, std::unique_ptr<Entity> e) {
    e->scene_ = &s;
    s.roots_.push_back(std::move(e));
  }

 private:
  // Takes the path as an argument because building a child leaves ctx_.entity_path at that child;
  // without resetting it, a later error of the parent would name the wrong entity.
  [[noreturn]] void Fail(const std::string& path, const std::string& what) {
    ctx_.entity_path = path;
    ctx_.component.clear();
    ctx_.Fail(what);
  }

  // Writes three floats starting at out, so callers pass the address of x and rely on y and z
  // following it directly in memory.
  void ReadVec(const Json& v, float* out, const char* key) {
    ctx_.PushField(key);
    ReadFloats(out, 3, v, ctx_);
    ctx_.Pop();
  }

  // "overrides": { "<child path>/<Component>.<field>": value, ... } sets fields of the parts a
  // template copy starts with. The child path is relative to the copy ("Camera", "Sounds/Step";
  // none for the copy itself); "Shape[2]" is the third Shape of that entity. References in the
  // values are paths of the file that holds the copy, so a template can be wired to the rest of
  // a scene.
  void ApplyOverrides(Entity& root, const Json& overrides, const std::string& path) {
    if (!overrides.is_object())
      Fail(path, "\"overrides\" must be an object of \"<child path>/<Component>.<field>\": value");
    // Runs before the entry's own components and children are added: only the template's parts
    // are there to change.
    for (auto it = overrides.begin(); it != overrides.end(); ++it) {
      // The last slash ends the child path and the first dot after it ends the type.
      // "Sounds/Step/Shape[2].size" gives child "Sounds/Step", type "Shape[2]" and field "size";
      // without a slash the target is the copy itself.
      const std::string& key = it.key();
      const std::string where = "override \"" + CutForMessage(key) + "\"";
      const size_t slash = key.rfind('/');
      const std::string child = slash == std::string::npos ? "" : key.substr(0, slash);
      const std::string rest = slash == std::string::npos ? key : key.substr(slash + 1);
      const size_t dot = rest.find('.');
      // Refuses "Camera/" (nothing after the slash), "Shape" (no dot), ".size" (no type) and
      // "Shape." (no field).
      if (child.size() + 1 == key.size() || dot == std::string::npos || dot == 0 ||
          dot + 1 == rest.size())
        Fail(path, where + ": name a field as \"<child path>/<Component>.<field>\"");
      Entity* target = &root;
      if (!child.empty()) {
        target = FindInList(root.children_, child);
        if (!target)
          Fail(path, where + ": the template \"" + root.source_template_ + "\" has no child \"" +
                         CutForMessage(child) + "\"");
      }
      std::string type_name = rest.substr(0, dot);
      int nth = 0;
      if (const size_t br = type_name.find('['); br != std::string::npos) {
        // For "Shape[2]" num is "2]": its first non-digit must be the closing bracket at the very
        // end, so "Shape[]", "Shape[x]" and "Shape[2]x]" are refused. The index counts from 0, and
        // a type without brackets means index 0.
        const std::string num = type_name.substr(br + 1);
        if (num.size() < 2 || num.back() != ']' ||
            num.find_first_not_of("0123456789") != num.size() - 1)
          Fail(path, where + ": write the n-th component of a type as \"Type[n]\"");
        nth = std::atoi(num.c_str());
        type_name.resize(br);
      }
      Component* comp = nullptr;
      int seen = 0;
      for (size_t i = 0; i < target->components_.size() && !comp; ++i) {
        Component* c = target->components_[i].get();
        // seen grows only when the type name matches, because && stops before it otherwise. With
        // Shape, Light, Shape, Shape and nth 2, the component at position 3 is chosen.
        if (c->type_ && c->type_->name == type_name && seen++ == nth) comp = c;
      }
      const std::string target_path = child.empty() ? path : path + "/" + child;
      if (!comp)
        Fail(target_path, where + ": the template \"" + root.source_template_ +
                              "\" has no component " + CutForMessage(rest.substr(0, dot)) +
                              " there");
      const std::string field = rest.substr(dot + 1);
      ctx_.entity_path = target_path;
      ctx_.component = comp->type_->name;
      // "enabled" belongs to every component and not to the type's field list, so it is set
      // directly, as BuildComponent does.
      if (field == "enabled") {
        if (!it->is_boolean()) ctx_.Fail(where + ": \"enabled\" must be true or false");
        comp->enabled_ = it->get<bool>();
      } else {
        bool known = false;
        for (const FieldDesc& f : comp->type_->fields) known |= f.name == field;
        if (!known)
          ctx_.Fail(where + ": " + comp->type_->name + " has no field \"" + CutForMessage(field) +
                    "\"");
        // Wrapping the value in an object with one key lets the reader used for ordinary
        // components handle it, with the same type checks.
        Json one = Json::object();
        one[field] = *it;
        ReadFields(comp->type_->fields, comp, one, ctx_);
      }
      ctx_.component.clear();
    }
    // The loop moved the error context to the overridden children; put it back on the copy.
    ctx_.entity_path = path;
  }

  // Names of the templates being loaded at this moment, shared by all builders, because a nested
  // template is read by a builder of its own. If A holds B and B holds A, the second request for A
  // finds its name here and fails.
  static std::unordered_set<std::string>& TemplatesLoading() {
    static std::unordered_set<std::string> loading;
    return loading;
  }

  // Creates the component through its registered type and links it to the entity before its fields
  // are read. "type" and "enabled" are taken out first, so ReadFields sees only the remaining
  // keys.
  Component* BuildComponent(Entity& e, const Json& cj, const std::string& path) {
    ctx_.entity_path = path;
    ctx_.component.clear();
    if (!cj.is_object()) ctx_.Fail("a component must be an object, got " + JsonKindName(cj));
    auto t = cj.find("type");
    if (t == cj.end() || !t->is_string()) ctx_.Fail("a component needs a \"type\"");
    const std::string type_name = t->get<std::string>();
    const TypeInfo* type = TypeRegistry::Get().Find(type_name);
    if (!type) ctx_.Fail("unknown component type \"" + CutForMessage(type_name) + "\"");
    if (!type->create) ctx_.Fail("component type \"" + type_name + "\" cannot be made from a file");
    ctx_.component = type_name;
    std::unique_ptr<Component> c = type->create();
    c->type_ = type;
    c->entity_ = &e;
    Json fields = Json::object();
    for (auto it = cj.begin(); it != cj.end(); ++it) {
      if (it.key() == "type") continue;
      if (it.key() == "enabled") {
        if (!it->is_boolean()) ctx_.Fail("\"enabled\" must be true or false");
        c->enabled_ = it->get<bool>();
        continue;
      }
      fields[it.key()] = it.value();
    }
    // The pointer outlives the move below: the entity's list takes over ownership, while the
    // component stays at its address.
    Component* raw = c.get();
    e.components_.push_back(std::move(c));
    ReadFields(type->fields, static_cast<Component*>(raw), fields, ctx_);
    ctx_.component.clear();
    return raw;
  }

  // Owned by the load function, which must keep it alive while the builder is in use; Build and
  // Resolve share its fixups.
  LoadContext& ctx_;
};

namespace {

std::string ParseErrorText(const std::string& label, std::string_view text,
                           const Json::parse_error& e) {
  size_t line = 1, col = 1;
  const size_t upto = std::min<size_t>(e.byte ? e.byte - 1 : 0, text.size());
  for (size_t i = 0; i < upto; ++i) {
    if (text[i] == '\n') {
      ++line;
      col = 1;
    } else {
      ++col;
    }
  }
  std::string what = e.what();
  // nlohmann's text repeats the position; keep what follows "syntax error ".
  if (auto p = what.find("syntax error"); p != std::string::npos) what = what.substr(p);
  return label + ": line " + std::to_string(line) + ", column " + std::to_string(col) + ": " + what;
}

bool ParseJson(std::string_view text, const std::string& label, Json& out, std::string& error) {
  // The parser recurses per level: refuse deep nesting before it can overflow the stack.
  if (std::string shape = CheckJsonShape(text, kSceneJsonLimits); !shape.empty()) {
    error = label + ": " + shape;
    return false;
  }
  try {
    out = Json::parse(text.begin(), text.end());
    return true;
  } catch (const Json::parse_error& e) {
    error = ParseErrorText(label, text, e);
  } catch (const std::exception& e) {
    // Reached for parser errors that carry no byte position, such as a number out of range.
    error = label + ": " + e.what();
  }
  return false;
}

// Shortens a path for messages: "/data/content/scenes/a.json" becomes "scenes/a.json", cutting
// after the last "/content/", which is 9 characters long. A path without that folder keeps only
// its file name.
std::string Label(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const size_t from = path.rfind("/content/");
  if (from != std::string::npos) return path.substr(from + 9);
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

SceneLoad LoadSceneJson(std::string_view text, const std::string& label,
                        const std::string& scene_name) {
  return LoadSceneJson(text, label, scene_name, nullptr);
}

// Checks the top-level keys before building anything. On failure the entities built so far are
// destroyed, so whatever was written to origins by then must not be used; on success its pointers
// last as long as the scene's objects do.
SceneLoad LoadSceneJson(std::string_view text, const std::string& label,
                        const std::string& scene_name, SceneOrigins* origins) {
  Json j;
  std::string error;
  if (!ParseJson(text, label, j, error)) return Fail(error);
  if (!j.is_object()) return Fail(label + ": a scene file must be an object");
  auto scene = std::make_unique<Scene>(scene_name);
  LoadContext ctx;
  ctx.file = label;
  ctx.origins = origins;
  try {
    for (auto it = j.begin(); it != j.end(); ++it) {
      if (it.key() == "settings") {
        if (!it->is_object()) ctx.Fail("\"settings\" must be an object");
        scene->settings = *it;
      } else if (it.key() != "entities") {
        ctx.Fail("unknown key \"" + CutForMessage(it.key()) + "\"");
      }
    }
    if (auto it = j.find("entities"); it != j.end()) {
      if (!it->is_array()) ctx.Fail("\"entities\" must be a list");
      SceneBuilder b(ctx);
      size_t k = 0;
      for (const Json& ej : *it)
        SceneBuilder::AddRoot(*scene, b.Build(ej, "", "/entities/" + std::to_string(k++)));
      // Runs once all roots are in the scene, so entities under different roots can refer to each
      // other in either direction.
      b.Resolve(scene->roots());
    }
  } catch (const LoadError& e) {
    return Fail(e.text);
  }
  return SceneLoad(std::move(scene));
}

SceneLoad LoadSceneFile(const std::string& path, const std::string& scene_name) {
  FileText file = ReadSceneText(path);
  if (!file.ok)
    return Fail("Scene \"" + CutForMessage(scene_name) + "\" not loaded: " + file.error);
  return LoadSceneJson(file.text, Label(path), scene_name);
}

FileText ReadSceneText(const std::string& path) {
  return ReadRegularFile(path, kMaxSceneFileBytes, "a scene file");
}

TemplateLoad LoadTemplateJson(std::string_view text, const std::string& label) {
  Json j;
  std::string error;
  if (!ParseJson(text, label, j, error)) return Fail(error);
  LoadContext ctx;
  ctx.file = label;
  try {
    if (!j.is_object() || !j.contains("entity") || j.size() != 1)
      ctx.Fail("a template file must be an object with one key, \"entity\"");
    SceneBuilder b(ctx);
    auto root = b.Build(j["entity"], "", "/entity");
    // Resolve searches a list of roots, so the single root is put in one. References inside a
    // template are therefore looked up within that template only.
    std::vector<std::unique_ptr<Entity>> roots;
    roots.push_back(std::move(root));
    b.Resolve(roots);
    return TemplateLoad(std::move(roots.front()));
  } catch (const LoadError& e) {
    return Fail(e.text);
  }
}

TemplateLoad LoadTemplateFile(const std::string& path) {
  FileText file = ReadRegularFile(path, kMaxTemplateFileBytes, "a template file");
  if (!file.ok) return Fail("Template not loaded: " + file.error);
  return LoadTemplateJson(file.text, Label(path));
}

// ---- copying ------------------------------------------------------------------------------------

namespace {

// Gives the copy for a pointer into the copied tree and returns other pointers unchanged, so a
// reference to something outside the tree still leads to the same object, and null stays null.
class MapRemapper : public Remapper {
 public:
  std::unordered_map<const Entity*, Entity*> entities;
  std::unordered_map<const Component*, Component*> components;
  Entity* Map(Entity* e) const override {
    auto it = entities.find(e);
    return it == entities.end() ? e : it->second;
  }
  Component* Map(Component* c) const override {
    auto it = components.find(c);
    return it == components.end() ? c : it->second;
  }
};

}  // namespace

// Clone fills the map and the list of copies, and Remap uses both. They are separate because a
// field may point to an entity that is copied later than the component holding it.
class Cloner {
 public:
  std::unique_ptr<Entity> Clone(const Entity& src) {
    auto e = std::make_unique<Entity>(src.name_);
    e->tag_ = src.tag_;
    e->source_template_ = src.source_template_;
    e->layer_ = src.layer_;
    e->active_self_ = src.active_self_;
    e->transform_.set_local_position(src.transform_.local_position());
    e->transform_.set_local_rotation(src.transform_.local_rotation());
    e->transform_.set_local_scale(src.transform_.local_scale());
    map.entities[&src] = e.get();
    for (const auto& c : src.components_) {
      // Parts already marked as destroyed are left out, here and among the children below; the
      // entity passed in by the caller is not tested.
      if (c->destroyed_) continue;
      if (!c->type_ || !c->type_->create) {
        Log::Error("Cannot copy a component of \"" + src.name_ + "\" whose type is not creatable");
        continue;
      }
      std::unique_ptr<Component> nc = c->type_->create();
      nc->type_ = c->type_;
      nc->enabled_ = c->enabled_;
      nc->entity_ = e.get();
      // Only the fields declared by the type are copied; other state of the component stays as
      // create() left it. References still point into the original tree until Remap runs.
      for (const FieldDesc& f : c->type_->fields)
        f.access->Copy(static_cast<Component*>(nc.get()), static_cast<const Component*>(c.get()));
      map.components[c.get()] = nc.get();
      copies.push_back(nc.get());
      e->components_.push_back(std::move(nc));
    }
    for (const auto& ch : src.children_) {
      if (ch->destroy_state_ != 0) continue;
      auto child = Clone(*ch);
      child->set_parent_pointer(e.get());
      e->children_.push_back(std::move(child));
    }
    return e;
  }
  // Call it once, after the outermost Clone has returned; run earlier, it would leave references
  // to parts not yet copied pointing at the originals.
  void Remap() {
    for (Component* c : copies)
      for (const FieldDesc& f : c->type_->fields) f.access->Remap(static_cast<Component*>(c), map);
  }
  MapRemapper map;
  std::vector<Component*> copies;
};

// Sets neither parent nor scene on the returned root; attaching it is up to the caller, who owns
// the copy.
std::unique_ptr<Entity> CloneTree(const Entity& original) {
  Cloner cloner;
  auto copy = cloner.Clone(original);
  cloner.Remap();
  return copy;
}

}  // namespace wk
