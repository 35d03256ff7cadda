/*
 * Moves component and record fields between memory and JSON through tables of field descriptors.
 * ReadFields looks up each key of an object and hands the value to that field's accessor, whose
 * codec either stores it or calls Fail, which throws with the position tracked in the LoadContext.
 * References are not resolved while reading: their codecs queue fixups that keep pointers into the
 * object being filled, so that object must stay where it is until they have run. WriteFields goes
 * through the same tables in the other direction. Type lookup and the argument conversions for
 * methods called by name are here too.
 */
#include "platform/scene/Reflect.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "platform/core/FileRead.h"
#include "platform/core/Log.h"
#include "platform/scene/Component.h"
#include "platform/scene/Entity.h"

namespace wk {

// The articles are part of the names because callers append them to "got ". The parser keeps
// signed and unsigned integers apart; messages do not.
std::string JsonKindName(const Json& j) {
  switch (j.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return "a bool";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
      return "an integer";
    case Json::value_t::number_float:
      return "a number";
    case Json::value_t::string:
      return "a string";
    case Json::value_t::array:
      return "a list";
    case Json::value_t::object:
      return "an object";
    default:
      return "something else";
  }
}

// Callers rely on this not returning: codecs use the value right after a failed check. The throw
// also skips their Pop calls, so the context still holds the path of the failed field afterwards.
void LoadContext::Fail(const std::string& what) const {
  throw LoadError{Where() + ": " + what};
}

void LoadContext::PushField(std::string name) {
  field_path_.push_back(std::move(name));
}
void LoadContext::PushIndex(size_t i) {
  field_path_.push_back("[" + std::to_string(i) + "]");
}
void LoadContext::PushKey(const std::string& key) {
  field_path_.push_back("[\"" + CutForMessage(key, 40) + "\"]");
}
void LoadContext::Pop() {
  if (!field_path_.empty()) field_path_.pop_back();
}

std::string LoadContext::Where() const {
  std::string w = file;
  // Paths are cut from the front: the end says which entity it is.
  if (!entity_path.empty()) {
    constexpr size_t kMax = 120;
    w += ": entity \"" +
         (entity_path.size() <= kMax ? entity_path
                                     : "..." + entity_path.substr(entity_path.size() - kMax)) +
         "\"";
  }
  if (!component.empty()) w += ": component " + component;
  if (!field_path_.empty()) {
    std::string f;
    for (const std::string& s : field_path_) {
      // Index and key parts begin with '[' and attach without a dot: "tasks", "[2]", "target"
      // becomes tasks[2].target.
      if (!f.empty() && s[0] != '[') f += '.';
      f += s;
    }
    w += ": field \"" + f + "\"";
  }
  return w;
}

void LoadContext::AddFixup(std::string path, std::function<std::string(Entity*)> resolve) {
  // The position is stored as text now, because the field path will have been popped by the time
  // the fixup runs.
  fixups.push_back({std::move(path), std::move(resolve), Where()});
}

namespace {

// Descends into lists, nested ones too, but not into objects. Anything that is not a number
// passes, so the codec that reads it next can report the wrong kind.
void CheckMinimum(const Json& j, double minimum, LoadContext& ctx) {
  if (j.is_array()) {
    for (const Json& e : j) CheckMinimum(e, minimum, ctx);
    return;
  }
  if (j.is_number() && j.get<double>() < minimum) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%g", minimum);
    ctx.Fail(minimum == 0
                 ? "must not be negative, got " + CutForMessage(j.dump())
                 : "must be at least " + std::string(buf) + ", got " + CutForMessage(j.dump()));
  }
}

// A number for a float field: finite and within the float range (1e308 would become inf).
float ReadFloatNumber(const Json& j, LoadContext& ctx) {
  const double d = j.get<double>();
  if (!std::isfinite(d) || std::fabs(d) > double(std::numeric_limits<float>::max()))
    ctx.Fail("the number " + CutForMessage(j.dump()) + " is out of the range of a float");
  return float(d);
}

}  // namespace

// Unique names let ReadFields and FindField stop at the first match, and keep WriteFields from
// overwriting one field with another.
void CheckNewFieldName(const std::vector<FieldDesc>& fields, const std::string& name,
                       const std::string& owner) {
  for (const FieldDesc& f : fields)
    WK_ASSERT(f.name != name, "the field \"" + name + "\" of " + owner +
                                  " is registered twice; give each field one name (a base type's "
                                  "fields come with Inherit)");
}

// Reading through the int codec means 2.0 is accepted as 2. Both ends of the range are valid, and
// a gap between enumerators is not noticed.
void ReadEnumNumber(int& n, const EnumRange& range, const Json& j, LoadContext& ctx) {
  Codec<int>::Read(n, j, ctx);
  if (n < range.first || n > range.last)
    ctx.Fail(std::to_string(n) + " is not one of the values " + std::to_string(range.first) + ".." +
             std::to_string(range.last));
}

double ShortestDouble(float v) {
  if (!std::isfinite(v)) return double(v);
  char buf[32];
  // Without a precision, to_chars gives the shortest text that reads back to the same float. It
  // writes no terminator, which strtod needs.
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  *r.ptr = '\0';
  return std::strtod(buf, nullptr);
}

// The values are multiples of 1/8, which a float holds exactly at this size. Seed 3, variant 0 and
// n = 3 give 0.5, 0.75, 1.0; seeds 7 apart give the same list.
Json SampleFloats(int n, int seed, int variant) {
  Json out = Json::array();
  for (int i = 0; i < n; ++i)
    out.push_back(FloatJson(0.125f * float(seed % 7 + 1) + 0.25f * float(i) + float(variant)));
  return out;
}

// A turn about the y axis, 10 degrees for seed 0 and variant 0. Its length is 1 within rounding,
// so Read keeps the numbers instead of rescaling them.
Json Codec<Quat>::Sample(int seed, int variant) {
  const float a = glm::radians(10.0f + float(seed % 30) * 11.0f + float(variant) * 5.0f);
  return Json::array({0.0, ShortestDouble(std::sin(a / 2)), 0.0, ShortestDouble(std::cos(a / 2))});
}

// Only keys present in the JSON are touched, so a missing field keeps the value obj already had. A
// failure leaves the fields read before it changed. obj must point to the type the accessors cast
// from: the Component base for component fields, the record itself for records.
void ReadFields(const std::vector<FieldDesc>& fields, void* obj, const Json& j, LoadContext& ctx) {
  if (!j.is_object()) ctx.Fail("expected an object, got " + JsonKindName(j));
  for (auto it = j.begin(); it != j.end(); ++it) {
    const FieldDesc* found = nullptr;
    for (const FieldDesc& f : fields)
      if (f.name == it.key()) {
        found = &f;
        break;
      }
    if (!found) ctx.Fail("unknown field \"" + CutForMessage(it.key()) + "\"");
    ctx.PushField(it.key());
    if (found->minimum > -std::numeric_limits<double>::infinity())
      CheckMinimum(it.value(), found->minimum, ctx);
    found->access->Read(obj, it.value(), ctx);
    ctx.Pop();
  }
}

Json WriteFields(const std::vector<FieldDesc>& fields, const void* obj, SaveContext& ctx) {
  Json out = Json::object();
  for (const FieldDesc& f : fields) out[f.name] = f.access->Write(obj, ctx);
  return out;
}

void Codec<bool>::Read(bool& v, const Json& j, LoadContext& ctx) {
  if (!j.is_boolean()) ctx.Fail("expected true or false, got " + JsonKindName(j));
  v = j.get<bool>();
}

void Codec<int>::Read(int& v, const Json& j, LoadContext& ctx) {
  if (j.is_number_integer() || j.is_number_unsigned()) {
    const auto n = j.get<int64_t>();
    // The unsigned value is compared before the signed one is trusted: 18446744073709551615
    // becomes -1 as int64_t and would pass the next check.
    if (j.is_number_unsigned() && j.get<uint64_t>() > uint64_t(std::numeric_limits<int>::max()))
      ctx.Fail("integer out of range");
    if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max())
      ctx.Fail("integer out of range");
    v = int(n);
    return;
  }
  if (j.is_number_float()) {
    const double d = j.get<double>();
    // Whole floats such as 3.0 are accepted, while 3.5 falls through to the error. The size limit
    // keeps the cast to int from overflowing.
    if (std::floor(d) == d && std::abs(d) < 2147483647.0) {
      v = int(d);
      return;
    }
  }
  ctx.Fail("expected an integer, got " + JsonKindName(j));
}

void Codec<float>::Read(float& v, const Json& j, LoadContext& ctx) {
  if (!j.is_number()) ctx.Fail("expected a number, got " + JsonKindName(j));
  v = ReadFloatNumber(j, ctx);
}

void Codec<std::string>::Read(std::string& v, const Json& j, LoadContext& ctx) {
  if (!j.is_string()) ctx.Fail("expected a string, got " + JsonKindName(j));
  v = j.get<std::string>();
}

// out needs room for n floats in a row; the vector codecs pass the address of x. A bad element
// leaves the earlier ones already written.
void ReadFloats(float* out, int n, const Json& j, LoadContext& ctx) {
  if (!j.is_array() || int(j.size()) != n)
    ctx.Fail("expected a list of " + std::to_string(n) + " numbers, got " + JsonKindName(j));
  for (int i = 0; i < n; ++i) {
    if (!j[size_t(i)].is_number())
      ctx.Fail("expected numbers only, got " + JsonKindName(j[size_t(i)]));
    out[i] = ReadFloatNumber(j[size_t(i)], ctx);
  }
}

Json WriteFloats(const float* v, int n) {
  Json out = Json::array();
  for (int i = 0; i < n; ++i) out.push_back(FloatJson(v[i]));
  return out;
}

namespace {
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

void Codec<Vec4>::Read(Vec4& v, const Json& j, LoadContext& ctx) {
  if (j.is_string()) {
    const std::string s = j.get<std::string>();
    if ((s.size() == 7 || s.size() == 9) && s[0] == '#') {
      float c[4] = {0, 0, 0, 1};
      // Each pass takes two digits after the '#'. "#ff8000" gives 255/255 = 1, 128/255 = about
      // 0.502 and 0, and alpha stays 1; with nine characters a fourth pass fills alpha.
      for (size_t i = 0; i + 1 < s.size(); i += 2) {
        const int hi = HexDigit(s[i + 1]), lo = HexDigit(s[i + 2]);
        if (hi < 0 || lo < 0) ctx.Fail("bad colour \"" + CutForMessage(s) + "\"");
        c[i / 2] = float(hi * 16 + lo) / 255.0f;
      }
      v = {c[0], c[1], c[2], c[3]};
      return;
    }
    ctx.Fail("expected a colour \"#rrggbb\" or a list of 4 numbers, got \"" + CutForMessage(s) +
             "\"");
  }
  ReadFloats(&v.x, 4, j, ctx);
}

void Codec<Quat>::Read(Quat& v, const Json& j, LoadContext& ctx) {
  if (j.is_array() && j.size() == 3) {
    Vec3 e;
    ReadFloats(&e.x, 3, j, ctx);
    v = EulerToQuat(e);
    return;
  }
  float q[4];
  ReadFloats(q, 4, j, ctx);
  // The file has w last, but the constructor takes it first.
  Quat r(q[3], q[0], q[1], q[2]);
  const float len = glm::length(r);
  // The negated test also catches NaN. An infinite length can come from finite numbers whose
  // squares overflow a float, and dividing by it would lose the rotation.
  if (!(len > 1e-6f) || !std::isfinite(len)) ctx.Fail("a rotation of length 0");
  // A rotation already of unit length is kept as written, so writing it back gives the same text.
  v = std::abs(len - 1.0f) < 1e-6f ? r : r / len;
}

Json Codec<Quat>::Write(const Quat& v, SaveContext&) {
  return Json::array({FloatJson(v.x), FloatJson(v.y), FloatJson(v.z), FloatJson(v.w)});
}

// The reference is null until its fixup succeeds. The fixup writes through the address of v, so v
// must not move or be destroyed before then.
void Codec<EntityRef>::Read(EntityRef& v, const Json& j, LoadContext& ctx) {
  v = nullptr;
  if (j.is_null()) return;
  if (!j.is_string()) ctx.Fail("expected an entity path (string) or null, got " + JsonKindName(j));
  EntityRef* target = &v;
  ctx.AddFixup(j.get<std::string>(), [target](Entity* e) -> std::string {
    if (!e) return "no entity at that path";
    *target = e;
    return "";
  });
}

// An unset handle, a destroyed entity and one outside what is being written all become null.
Json Codec<EntityRef>::Write(const EntityRef& v, SaveContext& ctx) {
  Entity* e = v.Get();
  if (!e) return nullptr;
  const std::string p = ctx.PathOf(e);
  return p.empty() ? Json(nullptr) : Json(p);
}

// A handle that no longer resolves is left as it is.
void Codec<EntityRef>::Remap(EntityRef& v, const Remapper& r) {
  if (Entity* e = v.Get()) v = r.Map(e);
}

// Goes by the entity's component order and skips components marked destroyed. e must not be null;
// the fixup that calls this checks it first.
Component* FindComponentForRef(Entity* e, const std::function<bool(Component*)>& is_type) {
  for (const auto& c : e->components())
    if (!c->destroyed() && is_type(c.get())) return c.get();
  return nullptr;
}

std::string PathForComponentRef(const Component* c, SaveContext& ctx) {
  return ctx.PathOf(&c->entity());
}

namespace {
// Null and "" both give an empty name, which is written back as null. Whether the name exists is
// not checked here.
void ReadName(std::string& out, const Json& j, LoadContext& ctx, const char* what) {
  out.clear();
  if (j.is_null()) return;
  if (!j.is_string())
    ctx.Fail(std::string("expected a ") + what + " name (string), got " + JsonKindName(j));
  out = j.get<std::string>();
}
}  // namespace

void Codec<TemplateRef>::Read(TemplateRef& v, const Json& j, LoadContext& ctx) {
  ReadName(v.name, j, ctx, "template");
}
void Codec<AssetRef>::Read(AssetRef& v, const Json& j, LoadContext& ctx) {
  ReadName(v.path, j, ctx, "asset");
}

const FieldDesc* TypeInfo::FindField(std::string_view n) const {
  for (const FieldDesc& f : fields)
    if (f.name == n) return &f;
  return nullptr;
}

const MethodDesc* TypeInfo::FindMethod(std::string_view n) const {
  // Later entries win: a type's own method comes after the ones it inherited.
  for (auto it = methods.rbegin(); it != methods.rend(); ++it)
    if (it->name == n) return &*it;
  return nullptr;
}

// A type counts as its own base. Types are compared by address along the chain that Inherit links.
bool TypeInfo::IsA(const TypeInfo* other) const {
  for (const TypeInfo* t = this; t; t = t->base)
    if (t == other) return true;
  return false;
}

TypeRegistry& TypeRegistry::Get() {
  static TypeRegistry registry;
  return registry;
}

// The map's transparent comparison finds a string_view without building a string. Each TypeInfo is
// allocated separately, so the pointer stays valid as more types are added.
const TypeInfo* TypeRegistry::Find(std::string_view name) const {
  auto it = types_.find(name);
  return it == types_.end() ? nullptr : it->second.get();
}

std::vector<const TypeInfo*> TypeRegistry::All() const {
  return order_;
}

namespace detail {

template <>
bool ConvertArg<bool>(const MethodArg& a) {
  if (auto* b = std::get_if<bool>(&a)) return *b;
  if (auto* i = std::get_if<int>(&a)) return *i != 0;
  if (auto* f = std::get_if<float>(&a)) return *f != 0;
  // Other texts are false, so "2" is false although the int 2 is true.
  if (auto* s = std::get_if<std::string>(&a)) return *s == "true" || *s == "1";
  return false;
}

template <>
int ConvertArg<int>(const MethodArg& a) {
  if (auto* b = std::get_if<bool>(&a)) return *b ? 1 : 0;
  if (auto* i = std::get_if<int>(&a)) return *i;
  if (auto* f = std::get_if<float>(&a)) return int(*f);
  if (auto* s = std::get_if<std::string>(&a)) {
    int v = 0;
    // Parses leading digits only: "12abc" gives 12. Text that does not start with a number, or is
    // out of range, leaves v at 0.
    std::from_chars(s->data(), s->data() + s->size(), v);
    return v;
  }
  return 0;
}

template <>
float ConvertArg<float>(const MethodArg& a) {
  if (auto* b = std::get_if<bool>(&a)) return *b ? 1.0f : 0.0f;
  if (auto* i = std::get_if<int>(&a)) return float(*i);
  if (auto* f = std::get_if<float>(&a)) return *f;
  if (auto* s = std::get_if<std::string>(&a)) {
    char* end = nullptr;
    const float v = std::strtof(s->c_str(), &end);
    return end == s->c_str() ? 0.0f : v;
  }
  return 0;
}

template <>
std::string ConvertArg<std::string>(const MethodArg& a) {
  if (auto* b = std::get_if<bool>(&a)) return *b ? "true" : "false";
  if (auto* i = std::get_if<int>(&a)) return std::to_string(*i);
  // Uses six decimals, so 0.5f becomes "0.500000".
  if (auto* f = std::get_if<float>(&a)) return std::to_string(*f);
  if (auto* s = std::get_if<std::string>(&a)) return *s;
  return "";
}

}  // namespace detail
}  // namespace wk
