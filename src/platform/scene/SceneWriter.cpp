/*
 * Writes live entities back as scene JSON, either from scratch or as a small edit of the text they
 * were loaded from. Writer builds the object of an entity and its children; given a file, it
 * starts from the file's own object and changes the keys whose value differs from a snapshot taken
 * at load. Splicer then carries the changed document into the old text, copying unchanged
 * stretches as they stand. AuthoredScene::Load has to come before Render and before any edit,
 * because it stores the text, origins and snapshots that Render compares with. References become
 * paths through the SaveContext handed down to the field writers.
 */
#include "platform/scene/SceneWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_map>

#include "platform/core/Log.h"
#include "platform/scene/Component.h"

namespace wk {

namespace {

using OJson = nlohmann::ordered_json;

// Thrown from any depth of Writer::Write, so one entity that cannot be expressed abandons the
// whole write instead of leaving a partial result in the edited file.
struct WriteError {
  std::string text;
};

// ---- paths of references ------------------------------------------------------------------------

std::string Segment(const Entity& e, const std::vector<std::unique_ptr<Entity>>& siblings) {
  // Counts the earlier siblings of the same name: the first of three "Tree" entities stays "Tree",
  // the third becomes "Tree[2]".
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
  explicit TreeSaveContext(std::vector<const Entity*> tops) : tops_(std::move(tops)) {}
  // Climbs from the entity to the nearest top, collecting the chain leaf first; Build then reads
  // it backwards.
  std::string PathOf(const Entity* e) const override {
    std::vector<const Entity*> chain;
    for (const Entity* x = e; x; x = x->parent()) {
      chain.push_back(x);
      for (const Entity* t : tops_)
        if (t == x) return Build(chain);
    }
    // The save goes on after this: the reference is written as an empty path and the log is the
    // only sign of it.
    Log::Error("A reference to \"" + e->Path() + "\" points outside what is being saved");
    return "";
  }

 private:
  std::string Build(const std::vector<const Entity*>& chain) const {
    std::string p;
    // The post-decrement in the test lets an unsigned index run down to 0 inclusive without
    // wrapping.
    for (size_t i = chain.size(); i-- > 0;) {
      const Entity* x = chain[i];
      std::string seg;
      // The last link is a top. It is numbered among the other tops rather than among a parent's
      // children, since a scene root has siblings only in that list.
      if (i == chain.size() - 1) {
        int nth = 0;
        for (const Entity* t : tops_) {
          if (t == x) break;
          if (t->name() == x->name()) ++nth;
        }
        seg = nth == 0 ? x->name() : x->name() + "[" + std::to_string(nth) + "]";
      } else {
        // The parent is not null here: the chain went on past this entity by climbing through it.
        seg = Segment(*x, x->parent()->children());
      }
      p += p.empty() ? seg : "/" + seg;
    }
    return p;
  }
  std::vector<const Entity*> tops_;
};

// Paths relative to one tree's root, to compare a template copy with its template.
class RelativeSaveContext : public SaveContext {
 public:
  explicit RelativeSaveContext(const Entity& root) : root_(root) {}
  std::string PathOf(const Entity* e) const override {
    std::string p;
    for (const Entity* x = e; x; x = x->parent()) {
      // The root itself reads "." and its child Head "./Head", so a copy and its template compare
      // equal even when their roots have different names.
      if (x == &root_) return "." + p;
      p = "/" + (x->parent() ? Segment(*x, x->parent()->children()) : x->name()) + p;
    }
    // Paths inside the tree begin with ".", so a reference that leaves it cannot be mistaken for
    // one that stays inside.
    return "(outside)" + e->Path();
  }

 private:
  const Entity& root_;
};

// ---- written state of entities and components ---------------------------------------------------

// For values that hold no references (transforms).
class NoReferences : public SaveContext {
 public:
  std::string PathOf(const Entity*) const override { return ""; }
};

// Write looks each of these up in the results of both PropsOf and DefaultProps, so a key added
// here must be filled in both. The order is also the order of the keys in a newly written entity.
const char* const kProps[] = {"name", "tag", "layer", "active", "position", "rotation", "scale"};

// The rotation comes out as four numbers, x, y, z, w, even when the file gave Euler degrees;
// Writer turns it back into degrees through Merge or EulerForm. The load snapshot and the later
// state both come from here, which is what makes them comparable.
Json PropsOf(const Entity& e) {
  const Transform& t = e.transform();
  const Vec3 p = t.local_position(), s = t.local_scale();
  NoReferences none;
  Json j = Json::object();
  j["name"] = e.name();
  j["tag"] = e.tag();
  j["layer"] = e.layer();
  j["active"] = e.active_self();
  j["position"] = WriteFloats(&p.x, 3);
  j["rotation"] = Codec<Quat>::Write(t.local_rotation(), none);
  j["scale"] = WriteFloats(&s.x, 3);
  return j;
}

// What a missing key stands for in an entity without a template. Write leaves out new keys equal
// to these and drops existing keys that return to them.
Json DefaultProps() {
  const Vec3 zero(0), one(1);
  NoReferences none;
  Json j = Json::object();
  j["name"] = "Entity";
  j["tag"] = "Untagged";
  j["layer"] = 0;
  j["active"] = true;
  j["position"] = WriteFloats(&zero.x, 3);
  // Quat takes w first, so this is the identity rotation.
  j["rotation"] = Codec<Quat>::Write(Quat(1, 0, 0, 0), none);
  j["scale"] = WriteFloats(&one.x, 3);
  return j;
}

// "enabled" is added as if it were a field, so comparing, overriding and merging handle it without
// a special case. The context decides how references read, so the same component can be written
// once for comparing and once for the file.
Json FieldsOf(const Component& c, SaveContext& ctx) {
  Json j = WriteFields(c.type().fields, static_cast<const Component*>(&c), ctx);
  j["enabled"] = c.enabled();
  return j;
}

// Keeps the entity's order. Template parts are matched by their index in this filtered list, not
// by their index in components().
std::vector<const Component*> LiveComponents(const Entity& e) {
  std::vector<const Component*> out;
  for (const auto& c : e.components())
    if (!c->destroyed()) out.push_back(c.get());
  return out;
}

std::vector<const Entity*> LiveChildren(const Entity& e) {
  std::vector<const Entity*> out;
  for (const auto& c : e.children())
    if (!c->destroyed()) out.push_back(c.get());
  return out;
}

// Containers are rebuilt member by member; a scalar crosses between the two JSON types as text,
// which keeps integers integers.
OJson ToOrdered(const Json& j) {
  if (j.is_object()) {
    OJson o = OJson::object();
    for (auto it = j.begin(); it != j.end(); ++it) o[it.key()] = ToOrdered(it.value());
    return o;
  }
  if (j.is_array()) {
    OJson a = OJson::array();
    for (const Json& e : j) a.push_back(ToOrdered(e));
    return a;
  }
  return OJson::parse(j.dump());
}

// The way back from ToOrdered, for the from-scratch functions, which return Json while Writer
// builds ordered objects.
Json FromOrdered(const OJson& j) {
  if (j.is_object()) {
    Json o = Json::object();
    for (auto it = j.begin(); it != j.end(); ++it) o[it.key()] = FromOrdered(it.value());
    return o;
  }
  if (j.is_array()) {
    Json a = Json::array();
    for (const OJson& e : j) a.push_back(FromOrdered(e));
    return a;
  }
  return Json::parse(j.dump());
}

// ---- the file's forms ---------------------------------------------------------------------------

bool IsNumberList(const Json& j, size_t n) {
  // Merge tells an Euler rotation from a quaternion or colour by this length, so anything else has
  // to give false rather than fail.
  if (!j.is_array() || j.size() != n) return false;
  for (const Json& e : j)
    if (!e.is_number()) return false;
  return true;
}

// "#rrggbb" (or "#rrggbbaa") when every channel is a whole number of 255ths, else "".
std::string ColourText(const Json& rgba, const std::string& like) {
  // One capital hex digit in the file's text is enough to write the new colour in capitals.
  bool upper = false;
  for (char c : like) upper |= (c >= 'A' && c <= 'F');
  int bytes[4];
  for (int i = 0; i < 4; ++i) {
    const float v = rgba[size_t(i)].get<float>();
    const int b = int(std::lround(v * 255.0f));
    // The channel has to come back exactly. 0.2 gives 51, and 51/255 is 0.2 again, so it passes;
    // 0.5 gives 128, and 128/255 is about 0.502, so the colour has no exact text and Merge writes
    // the numbers.
    if (b < 0 || b > 255 || float(b) / 255.0f != v) return "";
    bytes[i] = b;
  }
  // Nine characters are "#" and eight digits: a file that spelled out alpha keeps it even when it
  // is ff.
  const bool alpha = like.size() == 9 || bytes[3] != 255;
  char buf[16];
  std::snprintf(buf, sizeof buf, upper ? "#%02X%02X%02X%02X" : "#%02x%02x%02x%02x", bytes[0],
                bytes[1], bytes[2], bytes[3]);
  // All four channels were printed; ending the string at 7 drops the alpha digits, so "#ff8800ff"
  // becomes "#ff8800".
  buf[alpha ? 9 : 7] = '\0';
  return buf;
}

// A rotation [x, y, z, w] as Euler degrees, as few digits as give back the same rotation; each
// angle near the one the file had (`like`), so -50 stays -50 rather than becoming 310.
OJson EulerForm(const Json& quat, const OJson* like) {
  // The JSON order is x, y, z, w, but the constructor wants w first.
  const Quat q(quat[3].get<float>(), quat[0].get<float>(), quat[1].get<float>(),
               quat[2].get<float>());
  Vec3 e = QuatToEuler(q);
  for (int i = 0; i < 3; ++i) {
    // Without an earlier angle the target is 0, which brings the result within 180 degrees of it:
    // 270 becomes -90.
    float want = 0;
    if (like && like->is_array() && like->size() == 3 && (*like)[size_t(i)].is_number())
      want = (*like)[size_t(i)].get<float>();
    while (e[i] - want > 180.0f) e[i] -= 360.0f;
    while (want - e[i] > 180.0f) e[i] += 360.0f;
  }
  // A quaternion and its negation are the same rotation, so either sign counts. The comparison is
  // exact, so rounding is accepted only when it loses nothing.
  auto same = [&](const Vec3& d) {
    const Quat r = EulerToQuat(d);
    return (r.x == q.x && r.y == q.y && r.z == q.z && r.w == q.w) ||
           (r.x == -q.x && r.y == -q.y && r.z == -q.z && r.w == -q.w);
  };
  // Stays in use when no rounding up to six decimals gives back the rotation.
  Vec3 best = e;
  // Starts with whole degrees and stops at the first match: 44.99999 is written as 45 if 45 yields
  // the same quaternion.
  for (int digits = 0; digits <= 6; ++digits) {
    const float scale = std::pow(10.0f, float(digits));
    Vec3 r;
    for (int i = 0; i < 3; ++i) r[i] = std::round(e[i] * scale) / scale;
    if (same(r)) {
      best = r;
      break;
    }
  }
  OJson out = OJson::array();
  for (int i = 0; i < 3; ++i) {
    const double d = ShortestDouble(best[i] == 0.0f ? 0.0f : best[i]);
    // Whole degrees as integers, the way people write them.
    if (d == std::floor(d) && std::fabs(d) < 1e9)
      out.push_back(int64_t(d));
    else
      out.push_back(d);
  }
  return out;
}

// The new value `after` of something that was `before` when loaded and `orig` in the file: the
// unchanged parts keep the file's text and forms.
OJson Merge(const Json& after, const Json& before, const OJson* orig) {
  // The file has no value here, so there is no form to keep.
  if (!orig) return ToOrdered(after);
  // Compares with the snapshot, not with the file's value: the file may hold "#ffffff" or three
  // angles where both snapshots hold four numbers.
  if (after == before) return *orig;
  if (after.is_object() && before.is_object() && orig->is_object()) {
    // Starting from the file's object keeps its key order, and also keys the snapshot does not
    // know.
    OJson out = *orig;
    for (auto it = after.begin(); it != after.end(); ++it) {
      const auto b = before.find(it.key());
      if (b != before.end() && *b == it.value()) continue;
      const OJson* o = orig->contains(it.key()) ? &(*orig)[it.key()] : nullptr;
      out[it.key()] = b == before.end() ? ToOrdered(it.value()) : Merge(it.value(), *b, o);
    }
    // Removes a key only if the snapshot had it. A key found in the file alone was not produced by
    // these writers and stays.
    for (auto it = before.begin(); it != before.end(); ++it)
      if (!after.contains(it.key())) out.erase(it.key());
    return out;
  }
  // Items are paired by index, so the file's list must be as long as the snapshot's. Three angles
  // against a four-number snapshot fail this test and reach the rotation case below.
  if (after.is_array() && before.is_array() && orig->is_array() && orig->size() == before.size()) {
    OJson out = OJson::array();
    // From [1, 2, 3] to [1, 5, 3, 4], the first three merge with their old items and the 4 is
    // added; a shorter list simply ends earlier.
    for (size_t i = 0; i < after.size(); ++i)
      out.push_back(i < before.size() ? Merge(after[i], before[i], &(*orig)[i])
                                      : ToOrdered(after[i]));
    return out;
  }
  // Text in the file for four numbers in memory is handled as a colour. An empty result falls
  // through to the plain list.
  if (orig->is_string() && IsNumberList(after, 4)) {
    const std::string c = ColourText(after, orig->get<std::string>());
    if (!c.empty()) return c;
  }
  // The file's three numbers are taken as Euler degrees, so an edited rotation stays in degrees.
  if (IsNumberList(*orig, 3) && IsNumberList(after, 4) && IsNumberList(before, 4))
    return EulerForm(after, orig);
  return ToOrdered(after);
}

// ---- template copies ----------------------------------------------------------------------------

// A copy's rotation may differ from its original's in the last bits: setting a rotation normalises
// it again, and normalising a unit quaternion is not exact.
bool SameProps(const Entity& a, const Entity& b) {
  if (a.name() != b.name() || a.tag() != b.tag() || a.layer() != b.layer() ||
      a.active_self() != b.active_self())
    return false;
  const Transform &ta = a.transform(), &tb = b.transform();
  if (ta.local_position() != tb.local_position() || ta.local_scale() != tb.local_scale())
    return false;
  const Quat qa = ta.local_rotation(), qb = tb.local_rotation();
  // Opposite signs describe the same rotation, so a negative dot product flips one side before the
  // components are compared.
  const float sign = glm::dot(qa, qb) < 0 ? -1.0f : 1.0f;
  for (int i = 0; i < 4; ++i)
    if (std::abs(qa[i] - sign * qb[i]) > 1e-6f) return false;
  return true;
}

// Types are the same when their TypeInfo is the same object. Neither list may be shorter than `n`,
// which the callers check first.
bool SameTypes(const std::vector<const Component*>& a, const std::vector<const Component*>& b,
               size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (&a[i]->type() != &b[i]->type()) return false;
  return true;
}

// The same entities, transforms and component types: what "overrides" cannot change.
bool SameShape(const Entity& a, const Entity& b) {
  // Component fields are left out on purpose: a difference there can still be expressed as an
  // override. A nested copy must also come from the same template.
  if (!SameProps(a, b) || a.source_template() != b.source_template()) return false;
  const auto ac = LiveComponents(a), bc = LiveComponents(b);
  if (ac.size() != bc.size() || !SameTypes(ac, bc, ac.size())) return false;
  const auto ak = LiveChildren(a), bk = LiveChildren(b);
  if (ak.size() != bk.size()) return false;
  for (size_t i = 0; i < ak.size(); ++i)
    if (!SameShape(*ak[i], *bk[i])) return false;
  return true;
}

// A template copy still starts with its template's components and children; their fields may
// differ (the copy's "overrides").
bool TemplatePartMatches(const Entity& e, const Entity& proto) {
  // Extras are allowed here, at the copy's root, and only after the template's own parts: a
  // template with two components matches a copy with three if the first two types agree. The
  // root's name and transform are not compared, because Write stores them as ordinary keys.
  const auto mine = LiveComponents(e), theirs = LiveComponents(proto);
  if (mine.size() < theirs.size() || !SameTypes(mine, theirs, theirs.size())) return false;
  const auto kids = LiveChildren(e), tkids = LiveChildren(proto);
  if (kids.size() < tkids.size()) return false;
  for (size_t i = 0; i < tkids.size(); ++i)
    if (!SameShape(*kids[i], *tkids[i])) return false;
  return true;
}

// The fields of the template's parts of `e` (from `proto`, `count` components of each entity)
// that differ from the template, as "<child path>/<Component>.<field>" keys with values written
// for the file (`file`: references as the file names them). References are compared relative to
// each tree's root.
void CollectOverrides(const Entity& e, const Entity& proto, size_t count, const std::string& prefix,
                      SaveContext& mine_ctx, SaveContext& proto_ctx, SaveContext& file, Json& out) {
  // Pairs parts by index without checking, so TemplatePartMatches must have held for these trees.
  const auto mine = LiveComponents(e), theirs = LiveComponents(proto);
  // Counts by type name: the first Shape is "Shape", the third "Shape[2]".
  std::unordered_map<std::string, int> seen;
  for (size_t i = 0; i < count; ++i) {
    const int nth = seen[mine[i]->type().name]++;
    // With paths relative to each root, a reference to the tree's own Head reads "./Head" on both
    // sides and is no difference.
    const Json a = FieldsOf(*mine[i], mine_ctx), b = FieldsOf(*theirs[i], proto_ctx);
    if (a == b) continue;
    const std::string key =
        prefix + mine[i]->type().name + (nth > 0 ? "[" + std::to_string(nth) + "]" : "") + ".";
    // Written once more because the stored value needs the file's full paths, such as
    // "Player/Head", not the relative ones used for comparing.
    const Json written = FieldsOf(*mine[i], file);
    for (auto it = a.begin(); it != a.end(); ++it)
      if (it.value() != b[it.key()]) out[key + it.key()] = written[it.key()];
  }
  const auto kids = LiveChildren(e), tkids = LiveChildren(proto);
  // Goes by the template's children, so children added to the copy are skipped; Write lists those
  // in full. The prefix grows on the way down: child "Camera", component Camera and field far_clip
  // give "Camera/Camera.far_clip".
  for (size_t i = 0; i < tkids.size(); ++i)
    CollectOverrides(*kids[i], *tkids[i], LiveComponents(*tkids[i]).size(),
                     prefix + Segment(*kids[i], e.children()) + "/", mine_ctx, proto_ctx, file,
                     out);
}

// What a copy of `proto` that TemplatePartMatches writes as its "overrides".
Json OverridesOf(const Entity& e, const Entity& proto, SaveContext& file) {
  RelativeSaveContext ce(e), cp(proto);
  // Stays an empty object when nothing differs, which Write tests for.
  Json out = Json::object();
  CollectOverrides(e, proto, LiveComponents(proto).size(), "", ce, cp, file, out);
  return out;
}

// Null when the entity has no template, there is no current World or the lookup finds nothing.
// Write then spells the entity out in full, or throws if the file links a template.
const Entity* PrototypeOf(const Entity& e) {
  if (e.source_template().empty()) return nullptr;
  World* w = World::TryCurrent();
  return w ? w->TemplatePrototype({e.source_template()}) : nullptr;
}

// ---- building the entity objects ----------------------------------------------------------------

class Writer {
 public:
  // Null pointers mean writing from scratch. Otherwise each entity and component with an origin
  // must also have a snapshot, since the lookups use at(). Nothing here is owned, so all of it
  // must outlive the Writer.
  Writer(SaveContext& ctx, const SceneOrigins* origins, const OJson* doc,
         const std::unordered_map<const Entity*, Json>* entity_before,
         const std::unordered_map<const Component*, Json>* component_before)
      : ctx_(ctx),
        origins_(origins),
        doc_(doc),
        entity_before_(entity_before),
        component_before_(component_before) {}

  // `orig` is the entity's object in the file, or null for an entity the file does not have. The
  // link to the template is settled first, because it decides which parts are listed and what a
  // missing key means.
  OJson Write(const Entity& e, const OJson* orig) {
    const Entity* proto = PrototypeOf(e);
    const bool link = proto && TemplatePartMatches(e, *proto);
    const Json overrides = link ? OverridesOf(e, *proto, ctx_) : Json::object();
    // A new entity in this state loses its link and is written in full; one that the file already
    // links is refused instead.
    if (orig && orig->contains("template") && !link)
      throw WriteError{"\"" + e.Path() + "\": a part that comes from its template \"" +
                       e.source_template() +
                       "\" was changed; this file cannot say that (change the template instead)"};
    // Parts before these indexes come from the template and differ from it only through
    // "overrides". With two template components and three live ones, just the component at index 2
    // is listed.
    const size_t first_component = link ? LiveComponents(*proto).size() : 0;
    const size_t first_child = link ? LiveChildren(*proto).size() : 0;

    // For a linked copy a missing key means the template's value, not the general default.
    Json base = link ? PropsOf(*proto) : DefaultProps();
    base["name"] = "Entity";
    const Json props = PropsOf(e);
    OJson out = OJson::object();
    if (orig) {
      out = *orig;
      const Json& before = entity_before_->at(&e);
      for (const char* key : kProps) {
        const Json& a = props[key];
        const Json& b = before[key];
        if (a == b) continue;
        const OJson* o = orig->contains(key) ? &(*orig)[key] : nullptr;
        // A value that returns to what its absence means loses its key. The name is exempt and
        // stays written.
        if (std::string_view(key) != "name" && a == base[key])
          out.erase(key);
        else if (!o && std::string_view(key) == "rotation")
          out[key] = EulerForm(a, nullptr);
        else
          out[key] = Merge(a, b, o);
      }
      // Load adds this entry only for an entity that matched its template, so its absence counts
      // as no overrides.
      const auto ob = before.find("overrides");
      const Json none = Json::object();
      const Json& was = ob == before.end() ? none : *ob;
      if (overrides != was) {
        const OJson* o = orig->contains("overrides") ? &(*orig)["overrides"] : nullptr;
        if (overrides.empty())
          out.erase("overrides");
        else
          out["overrides"] = Merge(overrides, was, o);
      }
    } else {
      out["name"] = e.name();
      if (link) out["template"] = e.source_template();
      for (const char* key : kProps) {
        if (std::string_view(key) == "name" || props[key] == base[key]) continue;
        out[key] = std::string_view(key) == "rotation" ? EulerForm(props[key], nullptr)
                                                       : ToOrdered(props[key]);
      }
      if (!overrides.empty()) out["overrides"] = ToOrdered(overrides);
    }

    OJson comps = OJson::array();
    const std::vector<const Component*> live = LiveComponents(e);
    const OJson* orig_comps =
        orig && orig->contains("components") ? &(*orig)["components"] : nullptr;
    for (size_t i = first_component; i < live.size(); ++i) {
      const Component* c = live[i];
      // The component's place in the file's list; -1 means it did not come from there and is
      // written as new.
      int k = -1;
      if (orig_comps && origins_) {
        auto it = origins_->components.find(c);
        if (it != origins_->components.end() && size_t(it->second) < orig_comps->size())
          k = it->second;
      }
      comps.push_back(k >= 0 ? ChangedComponent(*c, (*orig_comps)[size_t(k)]) : NewComponent(*c));
    }
    // A list the file already had is kept even when it is now empty, so removing the last
    // component leaves "components": [].
    if (orig_comps || !comps.empty()) out["components"] = std::move(comps);

    OJson kids = OJson::array();
    const std::vector<const Entity*> children = LiveChildren(e);
    // Origins are found by entity, not by position, so a child that was reordered or given another
    // parent still starts from its own object in the file.
    for (size_t i = first_child; i < children.size(); ++i)
      kids.push_back(Write(*children[i], Origin(children[i])));
    if ((orig && orig->contains("children")) || !kids.empty()) out["children"] = std::move(kids);
    return out;
  }

  // The stored origin is a JSON pointer into the loaded document, so `doc_` has to be parsed from
  // the same text.
  const OJson* Origin(const Entity* e) const {
    if (!origins_ || !doc_) return nullptr;
    auto it = origins_->entities.find(e);
    if (it == origins_->entities.end()) return nullptr;
    return &doc_->at(OJson::json_pointer(it->second));
  }

 private:
  // Writes out a throwaway component once for each type and caches the result. References to
  // entries survive later insertions into an unordered_map, so callers can hold on to them.
  const Json& DefaultsOf(const TypeInfo& t) {
    auto it = defaults_.find(&t);
    if (it != defaults_.end()) return it->second;
    std::unique_ptr<Component> fresh = t.create();
    Json d = WriteFields(t.fields, static_cast<const Component*>(fresh.get()), ctx_);
    d["enabled"] = true;
    return defaults_[&t] = std::move(d);
  }

  OJson NewComponent(const Component& c) {
    OJson out = OJson::object();
    out["type"] = c.type().name;
    const Json fields = FieldsOf(c, ctx_);
    const Json& d = DefaultsOf(c.type());
    // Walks the type's field list so the keys come out in declared order. "enabled" is not in that
    // list and is handled separately.
    for (const FieldDesc& f : c.type().fields)
      if (fields[f.name] != d[f.name]) out[f.name] = ToOrdered(fields[f.name]);
    if (!c.enabled()) out["enabled"] = false;
    return out;
  }

  // Starts from the file's object, so "type" and untouched keys stay, including a key that spells
  // out a default.
  OJson ChangedComponent(const Component& c, const OJson& orig) {
    OJson out = orig;
    const Json after = FieldsOf(c, ctx_);
    const Json& before = component_before_->at(&c);
    const Json& d = DefaultsOf(c.type());
    for (auto it = after.begin(); it != after.end(); ++it) {
      const Json& b = before[it.key()];
      if (it.value() == b) continue;
      // With a default of 100 and 80 in the file, setting the field back to 100 removes the key.
      if (it.value() == d[it.key()]) {
        out.erase(it.key());
        continue;
      }
      const OJson* o = orig.contains(it.key()) ? &orig[it.key()] : nullptr;
      out[it.key()] = Merge(it.value(), b, o);
    }
    return out;
  }

  SaveContext& ctx_;
  const SceneOrigins* origins_;
  const OJson* doc_;
  const std::unordered_map<const Entity*, Json>* entity_before_;
  const std::unordered_map<const Component*, Json>* component_before_;
  std::unordered_map<const TypeInfo*, Json> defaults_;
};

// ---- putting changed values into the file's text ------------------------------------------------

class Splicer {
 public:
  // Holds views of the text and the spans, so both must outlive it. spans_[0] is the root value;
  // the others are reached through first_child and next, where a negative index ends the chain.
  Splicer(std::string_view text, const std::vector<JsonSpan>& spans) : text_(text), spans_(spans) {
    // The file's indent step and whether it keeps short lists of numbers on one line.
    const JsonSpan& root = spans_[0];
    if (root.first_child >= 0) {
      // The indent of the first key's line is one step. A document on a single line gives 0 and
      // leaves the preset step.
      const int col = Column(spans_[size_t(root.first_child)].key_begin);
      if (col > 0) step_ = col;
    }
    // The first non-empty list without nested lists or objects decides for the whole file.
    for (const JsonSpan& s : spans_) {
      if (s.count == 0 || text_[s.begin] != '[') continue;
      bool scalars = true;
      for (int32_t c = s.first_child; c >= 0; c = spans_[size_t(c)].next)
        scalars &= text_[spans_[size_t(c)].begin] != '{' && text_[spans_[size_t(c)].begin] != '[';
      if (!scalars) continue;
      inline_lists_ = !HasNewline(s);
      break;
    }
  }

  // `was` must be the parse of this text, so that its members line up with the spans. Whatever
  // surrounds the root value, such as a final newline, is copied.
  std::string Run(const OJson& now, const OJson& was) {
    std::string out(text_.substr(0, spans_[0].begin));
    Emit(now, &was, 0, 0, out);
    out.append(text_.substr(spans_[0].end));
    return out;
  }

 private:
  int Column(size_t pos) const {
    // Finds the start of the line holding `pos`. For a key in the middle of a line the result is
    // that line's indent, not the key's own column.
    size_t start = text_.rfind('\n', pos == 0 ? 0 : pos - 1);
    start = start == std::string_view::npos ? 0 : start + 1;
    if (pos < start) return 0;
    int col = 0;
    for (size_t i = start; i < pos && (text_[i] == ' ' || text_[i] == '\t'); ++i) ++col;
    return col;
  }
  bool HasNewline(const JsonSpan& s) const {
    return text_.substr(s.begin, s.end - s.begin).find('\n') != std::string_view::npos;
  }
  std::string_view Slice(size_t a, size_t b) const { return text_.substr(a, b - a); }

  std::vector<int32_t> Children(const JsonSpan& s) const {
    std::vector<int32_t> out;
    for (int32_t c = s.first_child; c >= 0; c = spans_[size_t(c)].next) out.push_back(c);
    return out;
  }

  void Emit(const OJson& now, const OJson* was, int32_t span, int col, std::string& out) {
    if (was && span >= 0) {
      const JsonSpan& s = spans_[size_t(span)];
      // Copying the bytes keeps spellings that a reprint would lose, such as 1.50 or unusual
      // spacing.
      if (now == *was) {
        out.append(Slice(s.begin, s.end));
        return;
      }
      // Members are matched to spans by index, so the counts must agree; a repeated key, which
      // parsing folds into one, would shift them. Splicing also needs a first and a last member.
      // Values that fail this are reprinted by Fresh.
      if (now.is_object() && was->is_object() && s.count == int32_t(was->size()) && s.count > 0 &&
          text_[s.begin] == '{') {
        SpliceObject(now, *was, s, out);
        return;
      }
      if (now.is_array() && was->is_array() && s.count == int32_t(was->size()) && s.count > 0 &&
          text_[s.begin] == '[') {
        SpliceArray(now, *was, s, out);
        return;
      }
      // Stays on one line if the old value did, except when a scalar or empty container gives way
      // to a list or object, which gets the normal layout.
      Fresh(now, col, !HasNewline(s) && (s.count > 0 || !now.is_structured()), out);
      return;
    }
    Fresh(now, col, false, out);
  }

  void SpliceObject(const OJson& now, const OJson& was, const JsonSpan& s, std::string& out) {
    const std::vector<int32_t> kids = Children(s);
    std::unordered_map<std::string, size_t> index;
    {
      // Insertion order is the file's order, so the i-th key belongs to the i-th span.
      size_t i = 0;
      for (auto it = was.begin(); it != was.end(); ++it) index[it.key()] = i++;
    }
    const JsonSpan& first = spans_[size_t(kids.front())];
    const JsonSpan& last = spans_[size_t(kids.back())];
    const std::string_view lead = Slice(s.begin, first.key_begin);
    const std::string_view trail = Slice(last.end, s.end);
    // New members go last: they take the separator the last member had.
    const size_t n = kids.size();
    // With a single member there is no separator to copy, so one is made from the space after the
    // brace: "{ " gives ", ".
    const std::string plain_sep =
        n > 1 ? std::string(Slice(spans_[size_t(kids[n - 2])].end, last.key_begin))
              : "," + std::string(lead.substr(1));
    const bool one_line = lead.find('\n') == std::string_view::npos;
    const int col = Column(first.key_begin);
    out.append(lead);
    bool first_out = true;
    for (auto it = now.begin(); it != now.end(); ++it) {
      auto found = index.find(it.key());
      if (!first_out) {
        // A kept member brings the separator in front of it, so a removed member takes its own
        // along: dropping b from a, b, c leaves a, then the text between b and c, then c.
        if (found != index.end() && found->second > 0)
          out.append(Slice(spans_[size_t(kids[found->second - 1])].end,
                           spans_[size_t(kids[found->second])].key_begin));
        else
          out.append(plain_sep);
      }
      first_out = false;
      if (found != index.end()) {
        const JsonSpan& m = spans_[size_t(kids[found->second])];
        // Copies the key together with the file's spacing around the colon.
        out.append(Slice(m.key_begin, m.begin));
        Emit(it.value(), &was[it.key()], kids[found->second], col, out);
      } else {
        out.append(OJson(it.key()).dump());
        out.append(": ");
        Fresh(it.value(), col, one_line, out);
      }
    }
    out.append(trail);
  }

  void SpliceArray(const OJson& now, const OJson& was, const JsonSpan& s, std::string& out) {
    const std::vector<int32_t> kids = Children(s);
    const size_t nn = now.size(), nw = was.size();
    size_t prefix = 0;
    while (prefix < nn && prefix < nw && now[prefix] == was[prefix]) ++prefix;
    size_t suffix = 0;
    // The tail may not reach into the matched head, or one item would be counted twice: [1, 1]
    // against [1] has a head of 1 and a tail of 0.
    while (suffix < nn - prefix && suffix < nw - prefix &&
           now[nn - 1 - suffix] == was[nw - 1 - suffix])
      ++suffix;
    const JsonSpan& first = spans_[size_t(kids.front())];
    const JsonSpan& last = spans_[size_t(kids.back())];
    const std::string_view lead = Slice(s.begin, first.begin);
    const std::string_view trail = Slice(last.end, s.end);
    const size_t n = kids.size();
    const std::string plain_sep =
        n > 1 ? std::string(Slice(spans_[size_t(kids[n - 2])].end, last.begin))
              : "," + std::string(lead.substr(1));
    const bool one_line = lead.find('\n') == std::string_view::npos;
    const int col = Column(first.begin);
    out.append(lead);
    for (size_t i = 0; i < nn; ++i) {
      // Which item of the file this one is: the same in the common head and tail; in the middle,
      // the one at the same place, while the file has one there.
      size_t from = nw;
      // Removing B from [A, B, C, D] gives a head of 1 and a tail of 2, so C at index 1 maps to 1
      // - 3 + 4 = 2, its old place. Inserting X between A and B maps to nothing, and X is printed
      // fresh.
      if (i < prefix)
        from = i;
      else if (i >= nn - suffix)
        from = i - nn + nw;
      else if (i < nw - suffix)
        from = i;
      if (i > 0) {
        if (from < nw && from > 0)
          out.append(Slice(spans_[size_t(kids[from - 1])].end, spans_[size_t(kids[from])].begin));
        else
          out.append(plain_sep);
      }
      if (from < nw)
        Emit(now[i], &was[from], kids[from], col, out);
      else
        Fresh(now[i], col, one_line, out);
    }
    out.append(trail);
  }

  // A value the file did not have, laid out like the file: `col` is the indent of its line.
  void Fresh(const OJson& v, int col, bool one_line, std::string& out) {
    if (!v.is_structured() || v.empty()) {
      // The replace handler substitutes invalid UTF-8 in a value instead of throwing.
      out.append(v.dump(-1, ' ', false, OJson::error_handler_t::replace));
      return;
    }
    bool scalars = true;
    if (v.is_array())
      for (const OJson& e : v) scalars &= !e.is_structured();
    if (one_line || (v.is_array() && scalars && inline_lists_)) {
      out.push_back(v.is_array() ? '[' : '{');
      bool first = true;
      for (auto it = v.begin(); it != v.end(); ++it) {
        if (!first) out.append(", ");
        first = false;
        if (v.is_object()) {
          out.append(OJson(it.key()).dump());
          out.append(": ");
        }
        Fresh(it.value(), col, true, out);
      }
      out.push_back(v.is_array() ? ']' : '}');
      return;
    }
    // With an indent of 4 and a step of 2, members start at column 6 and the closing bracket
    // returns to 4. The opening bracket gets no indent, since the caller has already begun its
    // line.
    const std::string inner(size_t(col + step_), ' ');
    out.append(v.is_array() ? "[\n" : "{\n");
    bool first = true;
    for (auto it = v.begin(); it != v.end(); ++it) {
      if (!first) out.append(",\n");
      first = false;
      out.append(inner);
      if (v.is_object()) {
        out.append(OJson(it.key()).dump());
        out.append(": ");
      }
      Fresh(it.value(), col + step_, false, out);
    }
    out.push_back('\n');
    out.append(size_t(col), ' ');
    out.push_back(v.is_array() ? ']' : '}');
  }

  std::string_view text_;
  const std::vector<JsonSpan>& spans_;
  int step_ = 2;
  bool inline_lists_ = true;
};

}  // namespace

// ---- from scratch -------------------------------------------------------------------------------

Json SaveSceneJson(const Scene& scene) {
  std::vector<const Entity*> tops;
  for (const auto& r : scene.roots()) tops.push_back(r.get());
  // The roots are the tops, so references are written as paths from the top of the scene.
  TreeSaveContext ctx(tops);
  Writer w(ctx, nullptr, nullptr, nullptr, nullptr);
  Json j = Json::object();
  if (!scene.settings.empty()) j["settings"] = scene.settings;
  Json ents = Json::array();
  try {
    for (const auto& r : scene.roots())
      if (!r->destroyed()) ents.push_back(FromOrdered(w.Write(*r, nullptr)));
  } catch (const WriteError& e) {
    Log::Error(e.text);  // only files being edited carry the template checks that throw
  }
  j["entities"] = std::move(ents);
  return j;
}

// Paths start at `root` even if it has a parent; a reference leading out of it is logged and
// written empty.
Json SaveEntityJson(const Entity& root) {
  TreeSaveContext ctx({&root});
  Writer w(ctx, nullptr, nullptr, nullptr, nullptr);
  // The doubled braces make an object with the one key "entity", not a list.
  return Json{{"entity", FromOrdered(w.Write(root, nullptr))}};
}

bool WriteJsonFile(const std::string& path, const Json& json) {
  std::string error;
  if (!ReplaceFileSafely(path, json.dump(2) + "\n", error)) {
    Log::Error(error);
    return false;
  }
  return true;
}

// ---- editing an authored file -------------------------------------------------------------------

AuthoredScene::~AuthoredScene() = default;

// Returns null and sets `error` when loading fails; on success `error` is left as it was.
std::unique_ptr<AuthoredScene> AuthoredScene::Load(std::string text, const std::string& label,
                                                   const std::string& scene_name,
                                                   std::string& error) {
  std::unique_ptr<AuthoredScene> a(new AuthoredScene());
  a->text_ = std::move(text);
  a->label_ = label;
  // Parses the stored copy, so the origins refer to the same bytes that Render parses later.
  SceneLoad load = LoadSceneJson(a->text_, label, scene_name, &a->origins_);
  if (!load.ok()) {
    error = load.error();
    return nullptr;
  }
  a->scene_ = std::move(*load);
  std::vector<const Entity*> tops;
  for (const auto& r : a->scene_->roots()) tops.push_back(r.get());
  TreeSaveContext ctx(tops);
  // Snapshots are taken after the whole tree is loaded, because the path of a reference depends on
  // the final names and siblings, and before the caller can change anything.
  for (const auto& [e, pointer] : a->origins_.entities) {
    Json& before = a->entity_before_[e] = PropsOf(*e);
    if (const Entity* proto = PrototypeOf(*e); proto && TemplatePartMatches(*e, *proto))
      before["overrides"] = OverridesOf(*e, *proto, ctx);
  }
  for (const auto& [c, index] : a->origins_.components) a->component_before_[c] = FieldsOf(*c, ctx);
  return a;
}

// Changes nothing in the object: the text and snapshots remain those of the load, so repeated
// calls each give the full difference from the loaded file.
bool AuthoredScene::Render(std::string& out, std::string& error) const {
  const OJson doc = OJson::parse(text_);
  // Takes the roots as they are now, so renaming an entity also changes the written paths of
  // references to it, and those fields then count as changed.
  std::vector<const Entity*> tops;
  for (const auto& r : scene_->roots()) tops.push_back(r.get());
  TreeSaveContext ctx(tops);
  Writer w(ctx, &origins_, &doc, &entity_before_, &component_before_);
  OJson now = doc;
  try {
    OJson ents = OJson::array();
    for (const auto& r : scene_->roots())
      if (!r->destroyed()) ents.push_back(w.Write(*r, w.Origin(r.get())));
    // An "entities" key is added only when there is something to put in it.
    if (doc.contains("entities") || !ents.empty()) now["entities"] = std::move(ents);
  } catch (const WriteError& e) {
    error = label_ + ": " + e.text;
    return false;
  }
  // With no difference the text is returned byte for byte, and no spans are needed.
  if (now == doc) {
    out = text_;
    return true;
  }
  std::vector<JsonSpan> spans;
  // Collects the position of each value in the same text that `doc` was parsed from, as Splicer
  // requires.
  CheckJsonShape(text_, kSceneJsonLimits, &spans);
  out = Splicer(text_, spans).Run(now, doc);
  return true;
}

}  // namespace wk
