#include "platform/scene/SceneFile.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <unordered_map>

#include "platform/core/Log.h"
#include "platform/scene/Component.h"

namespace wk {

Entity* FindInList(const std::vector<std::unique_ptr<Entity>>& list, std::string_view path);

// Builds entities from file data. A friend of the scene classes: it assembles trees that are not
// in any live scene yet, so no hook runs while it works.
class SceneBuilder {
 public:
  explicit SceneBuilder(LoadContext& ctx) : ctx_(ctx) {}

  std::unique_ptr<Entity> Build(const Json& j, const std::string& parent_path) {
    if (!j.is_object()) {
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
      World* w = World::TryCurrent();
      Entity* proto = w ? w->TemplatePrototype(TemplateRef{it->get<std::string>()}) : nullptr;
      if (!proto) Fail(path, "template \"" + it->get<std::string>() + "\" could not be loaded");
      e = CloneTree(*proto);
      ctx_.entity_path = path;
    } else {
      e = std::make_unique<Entity>(name);
    }
    e->name_ = name;

    for (auto it = j.begin(); it != j.end(); ++it) {
      const std::string& key = it.key();
      const Json& v = it.value();
      if (key == "name" || key == "template" || key == "components" || key == "children") continue;
      if (key == "tag") {
        if (!v.is_string()) Fail(path, "\"tag\" must be a string");
        e->tag_ = v.get<std::string>();
      } else if (key == "layer") {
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
        Fail(path, "unknown key \"" + key + "\"");
      }
    }

    if (auto it = j.find("components"); it != j.end()) {
      if (!it->is_array()) Fail(path, "\"components\" must be a list");
      for (const Json& cj : *it) BuildComponent(*e, cj, path);
    }
    if (auto it = j.find("children"); it != j.end()) {
      if (!it->is_array()) Fail(path, "\"children\" must be a list");
      for (const Json& ch : *it) {
        auto child = Build(ch, path);
        child->parent_ = e.get();
        e->children_.push_back(std::move(child));
      }
    }
    return e;
  }

  void Resolve(const std::vector<std::unique_ptr<Entity>>& roots) {
    for (const LoadContext::Fixup& f : ctx_.fixups) {
      Entity* target = FindInList(roots, f.path);
      const std::string err = f.resolve(target);
      if (!err.empty()) throw LoadError{f.where + ": " + err + " (\"" + f.path + "\")"};
    }
  }

  static void AddRoot(Scene& s, std::unique_ptr<Entity> e) {
    e->scene_ = &s;
    s.roots_.push_back(std::move(e));
  }

 private:
  [[noreturn]] void Fail(const std::string& path, const std::string& what) {
    ctx_.entity_path = path;
    ctx_.component.clear();
    ctx_.Fail(what);
  }

  void ReadVec(const Json& v, float* out, const char* key) {
    ctx_.PushField(key);
    ReadFloats(out, 3, v, ctx_);
    ctx_.Pop();
  }

  void BuildComponent(Entity& e, const Json& cj, const std::string& path) {
    ctx_.entity_path = path;
    ctx_.component.clear();
    if (!cj.is_object()) ctx_.Fail("a component must be an object, got " + JsonKindName(cj));
    auto t = cj.find("type");
    if (t == cj.end() || !t->is_string()) ctx_.Fail("a component needs a \"type\"");
    const std::string type_name = t->get<std::string>();
    const TypeInfo* type = TypeRegistry::Get().Find(type_name);
    if (!type) ctx_.Fail("unknown component type \"" + type_name + "\"");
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
    Component* raw = c.get();
    e.components_.push_back(std::move(c));
    ReadFields(type->fields, static_cast<Component*>(raw), fields, ctx_);
    ctx_.component.clear();
  }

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
  try {
    out = Json::parse(text.begin(), text.end());
    return true;
  } catch (const Json::parse_error& e) {
    error = ParseErrorText(label, text, e);
  } catch (const std::exception& e) {
    error = label + ": " + e.what();
  }
  return false;
}

bool ReadFile(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream ss;
  ss << in.rdbuf();
  out = ss.str();
  return true;
}

std::string Label(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const size_t from = path.rfind("/content/");
  if (from != std::string::npos) return path.substr(from + 9);
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

SceneLoad LoadSceneJson(std::string_view text, const std::string& label,
                        const std::string& scene_name) {
  SceneLoad out;
  Json j;
  if (!ParseJson(text, label, j, out.error)) return out;
  if (!j.is_object()) {
    out.error = label + ": a scene file must be an object";
    return out;
  }
  auto scene = std::make_unique<Scene>(scene_name);
  LoadContext ctx;
  ctx.file = label;
  try {
    for (auto it = j.begin(); it != j.end(); ++it) {
      if (it.key() == "settings") {
        if (!it->is_object()) ctx.Fail("\"settings\" must be an object");
        scene->settings = *it;
      } else if (it.key() != "entities") {
        ctx.Fail("unknown key \"" + it.key() + "\"");
      }
    }
    if (auto it = j.find("entities"); it != j.end()) {
      if (!it->is_array()) ctx.Fail("\"entities\" must be a list");
      SceneBuilder b(ctx);
      for (const Json& ej : *it) SceneBuilder::AddRoot(*scene, b.Build(ej, ""));
      b.Resolve(scene->roots());
    }
  } catch (const LoadError& e) {
    out.error = e.text;
    return out;
  }
  out.scene = std::move(scene);
  return out;
}

SceneLoad LoadSceneFile(const std::string& path, const std::string& scene_name) {
  std::string text;
  if (!ReadFile(path, text)) {
    SceneLoad out;
    out.error = "Scene \"" + scene_name + "\" not found (" + path + ")";
    return out;
  }
  return LoadSceneJson(text, Label(path), scene_name);
}

TemplateLoad LoadTemplateJson(std::string_view text, const std::string& label) {
  TemplateLoad out;
  Json j;
  if (!ParseJson(text, label, j, out.error)) return out;
  LoadContext ctx;
  ctx.file = label;
  try {
    if (!j.is_object() || !j.contains("entity") || j.size() != 1)
      ctx.Fail("a template file must be an object with one key, \"entity\"");
    SceneBuilder b(ctx);
    auto root = b.Build(j["entity"], "");
    std::vector<std::unique_ptr<Entity>> roots;
    roots.push_back(std::move(root));
    b.Resolve(roots);
    out.entity = std::move(roots.front());
  } catch (const LoadError& e) {
    out.error = e.text;
  }
  return out;
}

TemplateLoad LoadTemplateFile(const std::string& path) {
  std::string text;
  if (!ReadFile(path, text)) {
    TemplateLoad out;
    out.error = "Template not found (" + path + ")";
    return out;
  }
  return LoadTemplateJson(text, Label(path));
}

// ---- writing ------------------------------------------------------------------------------------

namespace {

std::string Segment(const Entity& e, const std::vector<std::unique_ptr<Entity>>& siblings) {
  int nth = 0;
  for (const auto& s : siblings) {
    if (s.get() == &e) break;
    if (s->name() == e.name()) ++nth;
  }
  return nth == 0 ? e.name() : e.name() + "[" + std::to_string(nth) + "]";
}

class TreeSaveContext : public SaveContext {
 public:
  // `tops`: the entities the file starts from (a scene's roots, or a template's one root).
  explicit TreeSaveContext(const std::vector<const Entity*>& tops) : tops_(tops) {}
  std::string PathOf(const Entity* e) const override {
    std::vector<const Entity*> chain;
    for (const Entity* x = e; x; x = x->parent()) {
      chain.push_back(x);
      for (const Entity* t : tops_)
        if (t == x) return Build(chain);
    }
    Log::Error("A reference to \"" + e->Path() + "\" points outside what is being saved");
    return "";
  }

 private:
  std::string Build(const std::vector<const Entity*>& chain) const {
    std::string p;
    for (size_t i = chain.size(); i-- > 0;) {
      const Entity* x = chain[i];
      std::string seg;
      if (i == chain.size() - 1) {
        int nth = 0;
        for (const Entity* t : tops_) {
          if (t == x) break;
          if (t->name() == x->name()) ++nth;
        }
        seg = nth == 0 ? x->name() : x->name() + "[" + std::to_string(nth) + "]";
      } else {
        seg = Segment(*x, x->parent()->children());
      }
      p += p.empty() ? seg : "/" + seg;
    }
    return p;
  }
  std::vector<const Entity*> tops_;
};

Json WriteEntity(const Entity& e, SaveContext& ctx) {
  Json j = Json::object();
  j["name"] = e.name();
  if (e.tag() != "Untagged") j["tag"] = e.tag();
  if (e.layer() != 0) j["layer"] = e.layer();
  if (!e.active_self()) j["active"] = false;
  const Transform& t = e.transform();
  if (const Vec3 p = t.local_position(); p != Vec3(0)) j["position"] = WriteFloats(&p.x, 3);
  const Quat q = t.local_rotation();
  if (q != Quat(1, 0, 0, 0)) j["rotation"] = Json::array({q.x, q.y, q.z, q.w});
  if (const Vec3 s = t.local_scale(); s != Vec3(1)) j["scale"] = WriteFloats(&s.x, 3);
  Json comps = Json::array();
  for (const auto& c : e.components()) {
    if (c->destroyed()) continue;
    Json cj = WriteFields(c->type().fields, static_cast<const Component*>(c.get()), ctx);
    cj["type"] = c->type().name;
    if (!c->enabled()) cj["enabled"] = false;
    comps.push_back(std::move(cj));
  }
  if (!comps.empty()) j["components"] = std::move(comps);
  Json children = Json::array();
  for (const auto& ch : e.children())
    if (!ch->destroyed()) children.push_back(WriteEntity(*ch, ctx));
  if (!children.empty()) j["children"] = std::move(children);
  return j;
}

}  // namespace

Json SaveSceneJson(const Scene& scene) {
  std::vector<const Entity*> tops;
  for (const auto& r : scene.roots()) tops.push_back(r.get());
  TreeSaveContext ctx(tops);
  Json j = Json::object();
  if (!scene.settings.empty()) j["settings"] = scene.settings;
  Json ents = Json::array();
  for (const auto& r : scene.roots())
    if (!r->destroyed()) ents.push_back(WriteEntity(*r, ctx));
  j["entities"] = std::move(ents);
  return j;
}

Json SaveEntityJson(const Entity& root) {
  TreeSaveContext ctx({&root});
  return Json{{"entity", WriteEntity(root, ctx)}};
}

bool WriteJsonFile(const std::string& path, const Json& json) {
  const std::string tmp = path + ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) {
      Log::Error("Cannot write " + tmp);
      return false;
    }
    out << json.dump(2) << '\n';
    if (!out.good()) {
      Log::Error("Cannot write " + tmp);
      return false;
    }
  }
  if (std::rename(tmp.c_str(), path.c_str()) != 0) {
    Log::Error("Cannot replace " + path);
    std::remove(tmp.c_str());
    return false;
  }
  return true;
}

// ---- copying ------------------------------------------------------------------------------------

namespace {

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

class Cloner {
 public:
  std::unique_ptr<Entity> Clone(const Entity& src) {
    auto e = std::make_unique<Entity>(src.name_);
    e->tag_ = src.tag_;
    e->layer_ = src.layer_;
    e->active_self_ = src.active_self_;
    e->transform_.set_local_position(src.transform_.local_position());
    e->transform_.set_local_rotation(src.transform_.local_rotation());
    e->transform_.set_local_scale(src.transform_.local_scale());
    map.entities[&src] = e.get();
    for (const auto& c : src.components_) {
      if (c->destroyed_) continue;
      if (!c->type_ || !c->type_->create) {
        Log::Error("Cannot copy a component of \"" + src.name_ + "\" whose type is not creatable");
        continue;
      }
      std::unique_ptr<Component> nc = c->type_->create();
      nc->type_ = c->type_;
      nc->enabled_ = c->enabled_;
      nc->entity_ = e.get();
      for (const FieldDesc& f : c->type_->fields)
        f.access->Copy(static_cast<Component*>(nc.get()), static_cast<const Component*>(c.get()));
      map.components[c.get()] = nc.get();
      copies.push_back(nc.get());
      e->components_.push_back(std::move(nc));
    }
    for (const auto& ch : src.children_) {
      if (ch->destroy_state_ != 0) continue;
      auto child = Clone(*ch);
      child->parent_ = e.get();
      e->children_.push_back(std::move(child));
    }
    return e;
  }
  void Remap() {
    for (Component* c : copies)
      for (const FieldDesc& f : c->type_->fields) f.access->Remap(static_cast<Component*>(c), map);
  }
  MapRemapper map;
  std::vector<Component*> copies;
};

std::unique_ptr<Entity> CloneTree(const Entity& original) {
  Cloner cloner;
  auto copy = cloner.Clone(original);
  cloner.Remap();
  return copy;
}

}  // namespace wk
