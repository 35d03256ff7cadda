#pragma once
// Serialisable fields and callable methods of component types and records.
//
// A component type describes itself once, next to its declaration:
//
//   static void Describe(wk::TypeBuilder<MonoPull>& t) {
//     t.Field("key", &MonoPull::key).Field("Here", &MonoPull::Here).Method("PrintHash",
//     &MonoPull::PrintHash);
//   }
//
// and a record type the same way with `static void Describe(wk::RecordBuilder<Task>& r)`. Field
// names are the scene file's names, letter for letter. The one list of component types is kept by
// hand (platform types in PlatformTypes.cpp, game types in the game's type list), never by static
// initialisers that a linker could drop.
#include <concepts>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <variant>
#include <vector>

#include "platform/core/EnumRange.h"
#include "platform/core/Errors.h"
#include "platform/core/Math.h"
#include "platform/scene/Handle.h"

namespace wk {

using Json = nlohmann::json;

class Component;
class Entity;
class LoadContext;
class SaveContext;

// Maps references inside a copied tree from the original to the copy.
class Remapper {
 public:
  virtual ~Remapper() = default;
  virtual Entity* Map(Entity* e) const = 0;
  virtual Component* Map(Component* c) const = 0;
};

// A template file under content/templates/, by name without extension ("animals/Wolf").
struct TemplateRef {
  std::string name;
  bool empty() const { return name.empty(); }
  bool operator==(const TemplateRef&) const = default;
};

// An asset by content path without extension ("sound/event", "animation/animal").
struct AssetRef {
  std::string path;
  bool empty() const { return path.empty(); }
  bool operator==(const AssetRef&) const = default;
};

enum class FieldKind {
  Bool,
  Int,
  Float,
  String,
  Vec2,
  Vec3,
  Vec4,
  Quat,
  Color,
  Enum,
  List,
  Record,
  Map,
  EntityRef,
  ComponentRef,
  TemplateRef,
  AssetRef
};

class FieldAccess {
 public:
  virtual ~FieldAccess() = default;
  virtual void Read(void* obj, const Json& j, LoadContext& ctx) const = 0;
  virtual Json Write(const void* obj, SaveContext& ctx) const = 0;
  virtual void Copy(void* dst, const void* src) const = 0;
  virtual void Remap(void* obj, const Remapper& r) const = 0;
  // A value of this field's type as a file would hold it, different for each `seed`; `variant`
  // picks another when the first equals the field's default. For tests that round-trip every type.
  virtual Json Sample(int seed, int variant) const = 0;
};

struct FieldDesc {
  std::string name;
  FieldKind kind;
  std::shared_ptr<const FieldAccess> access;
  // Numbers in the field (the value, or each number of a vector or list) below this are refused.
  double minimum = -std::numeric_limits<double>::infinity();
};

// A field table that is wrong reads files wrong: a name given twice, or a base type not
// registered yet, is a programmer's mistake that stops the program with the fix (WK_ASSERT).
// Stops when `fields` already has `name`.
void CheckNewFieldName(const std::vector<FieldDesc>& fields, const std::string& name,
                       const std::string& owner);

using MethodArg = std::variant<std::monostate, bool, int, float, std::string>;

// What a bound method takes, so callers from outside (scripts) can check an argument first.
enum class MethodArgKind { None, Bool, Int, Float, String };

struct MethodDesc {
  std::string name;
  std::function<void(Component&, const MethodArg&)> call;
  MethodArgKind arg = MethodArgKind::None;
};

// Where each entity and component of a loaded file came from: the JSON pointer of the entity's
// object ("/entities/0/children/2") and a component's index in its entity's "components".
struct SceneOrigins {
  std::unordered_map<const Entity*, std::string> entities;
  std::unordered_map<const Component*, int> components;
};

// Scene-file reading state: where we are (for error messages) and the references to resolve once
// every entity of the file exists.
class LoadContext {
 public:
  // Throws the load error; the text names the file, entity, component and field.
  [[noreturn]] void Fail(const std::string& what) const;
  void PushField(std::string name);
  void PushIndex(size_t i);
  void PushKey(const std::string& key);
  void Pop();
  // `resolve` gets the entity at `path` (null when there is none) and returns an error or "".
  void AddFixup(std::string path, std::function<std::string(Entity*)> resolve);
  std::string Where() const;

  std::string file;
  std::string entity_path;
  std::string component;
  SceneOrigins* origins = nullptr;

  struct Fixup {
    std::string path;
    std::function<std::string(Entity*)> resolve;
    std::string where;
  };
  std::vector<Fixup> fixups;

 private:
  std::vector<std::string> field_path_;
};

class SaveContext {
 public:
  virtual ~SaveContext() = default;
  // Path of an entity as the file refers to it; empty when it is outside what is being written.
  virtual std::string PathOf(const Entity* e) const = 0;
};

struct LoadError {
  std::string text;
};

template <class V, class = void>
struct Codec;

std::string JsonKindName(const Json& j);

// A float as the shortest decimal that reads back to the same float (0.3f is written "0.3", not
// "0.30000001192092896").
double ShortestDouble(float v);
inline Json FloatJson(float v) {
  return ShortestDouble(v);
}

template <class R>
class RecordBuilder;

// Field tables of record types, built once on first use.
template <class R>
const std::vector<FieldDesc>& RecordFields() {
  static const std::vector<FieldDesc> fields = [] {
    RecordBuilder<R> b;
    R::Describe(b);
    return std::move(b.fields);
  }();
  return fields;
}

template <class T, class = void>
struct IsRecord : std::false_type {};
template <class T>
struct IsRecord<T, std::void_t<decltype(T::Describe(std::declval<RecordBuilder<T>&>()))>>
    : std::true_type {};

template <class Root, class C, class V>
class MemberField final : public FieldAccess {
 public:
  explicit MemberField(V C::*m) : m_(m) {}
  void Read(void* obj, const Json& j, LoadContext& ctx) const override {
    Codec<V>::Read(Self(obj).*m_, j, ctx);
  }
  Json Write(const void* obj, SaveContext& ctx) const override {
    return Codec<V>::Write(Self(const_cast<void*>(obj)).*m_, ctx);
  }
  void Copy(void* dst, const void* src) const override {
    Self(dst).*m_ = Self(const_cast<void*>(src)).*m_;
  }
  void Remap(void* obj, const Remapper& r) const override { Codec<V>::Remap(Self(obj).*m_, r); }
  Json Sample(int seed, int variant) const override { return Codec<V>::Sample(seed, variant); }

 private:
  static C& Self(void* obj) { return *static_cast<C*>(static_cast<Root*>(obj)); }
  V C::*m_;
};

template <class R>
class RecordBuilder {
 public:
  template <class V>
  RecordBuilder& Field(std::string name, V R::*member) {
    CheckNewFieldName(fields, name, "this record");
    fields.push_back(
        {std::move(name), Codec<V>::kKind, std::make_shared<MemberField<R, R, V>>(member)});
    return *this;
  }
  // The last field takes no negative numbers (sizes, radii).
  RecordBuilder& NonNegative() {
    fields.back().minimum = 0;
    return *this;
  }
  std::vector<FieldDesc> fields;
};

// Reads / writes every field of an object through a table; unknown keys are errors.
void ReadFields(const std::vector<FieldDesc>& fields, void* obj, const Json& j, LoadContext& ctx);
Json WriteFields(const std::vector<FieldDesc>& fields, const void* obj, SaveContext& ctx);

// ---- codecs -------------------------------------------------------------------------------------

template <>
struct Codec<bool> {
  static constexpr FieldKind kKind = FieldKind::Bool;
  static void Read(bool& v, const Json& j, LoadContext& ctx);
  static Json Write(const bool& v, SaveContext&) { return v; }
  static void Remap(bool&, const Remapper&) {}
  static Json Sample(int seed, int variant) { return ((seed + variant) & 1) == 0; }
};

template <>
struct Codec<int> {
  static constexpr FieldKind kKind = FieldKind::Int;
  static void Read(int& v, const Json& j, LoadContext& ctx);
  static Json Write(const int& v, SaveContext&) { return v; }
  static void Remap(int&, const Remapper&) {}
  static Json Sample(int seed, int variant) { return 101 + seed * 13 + variant; }
};

template <>
struct Codec<float> {
  static constexpr FieldKind kKind = FieldKind::Float;
  static void Read(float& v, const Json& j, LoadContext& ctx);
  static Json Write(const float& v, SaveContext&) { return FloatJson(v); }
  static void Remap(float&, const Remapper&) {}
  static Json Sample(int seed, int variant) {
    return FloatJson(float(seed) * 1.25f + 3.5f + float(variant));
  }
};

template <>
struct Codec<std::string> {
  static constexpr FieldKind kKind = FieldKind::String;
  static void Read(std::string& v, const Json& j, LoadContext& ctx);
  static Json Write(const std::string& v, SaveContext&) { return v; }
  static void Remap(std::string&, const Remapper&) {}
  static Json Sample(int seed, int variant) {
    return "s" + std::to_string(seed) + "_" + std::to_string(variant);
  }
};

void ReadFloats(float* out, int n, const Json& j, LoadContext& ctx);
Json WriteFloats(const float* v, int n);
Json SampleFloats(int n, int seed, int variant);

template <>
struct Codec<Vec2> {
  static constexpr FieldKind kKind = FieldKind::Vec2;
  static void Read(Vec2& v, const Json& j, LoadContext& ctx) { ReadFloats(&v.x, 2, j, ctx); }
  static Json Write(const Vec2& v, SaveContext&) { return WriteFloats(&v.x, 2); }
  static void Remap(Vec2&, const Remapper&) {}
  static Json Sample(int seed, int variant) { return SampleFloats(2, seed, variant); }
};
template <>
struct Codec<Vec3> {
  static constexpr FieldKind kKind = FieldKind::Vec3;
  static void Read(Vec3& v, const Json& j, LoadContext& ctx) { ReadFloats(&v.x, 3, j, ctx); }
  static Json Write(const Vec3& v, SaveContext&) { return WriteFloats(&v.x, 3); }
  static void Remap(Vec3&, const Remapper&) {}
  static Json Sample(int seed, int variant) { return SampleFloats(3, seed, variant); }
};
// Vec4 doubles as the colour type: [r, g, b, a] in 0..1, or a "#rrggbb" / "#rrggbbaa" string.
template <>
struct Codec<Vec4> {
  static constexpr FieldKind kKind = FieldKind::Vec4;
  static void Read(Vec4& v, const Json& j, LoadContext& ctx);
  static Json Write(const Vec4& v, SaveContext&) { return WriteFloats(&v.x, 4); }
  static void Remap(Vec4&, const Remapper&) {}
  static Json Sample(int seed, int variant) { return SampleFloats(4, seed, variant); }
};
// Quaternions: [x, y, z, w], or Euler degrees [x, y, z].
template <>
struct Codec<Quat> {
  static constexpr FieldKind kKind = FieldKind::Quat;
  static void Read(Quat& v, const Json& j, LoadContext& ctx);
  static Json Write(const Quat& v, SaveContext&);
  static void Remap(Quat&, const Remapper&) {}
  static Json Sample(int seed, int variant);
};

template <class E>
concept HasEnumRange = requires(E e) {
  { EnumRangeOf(e) } -> std::same_as<EnumRange>;
};

void ReadEnumNumber(int& n, const EnumRange& range, const Json& j, LoadContext& ctx);

template <class E>
struct Codec<E, std::enable_if_t<std::is_enum_v<E>>> {
  static_assert(
      HasEnumRange<E>,
      "an enum in a field table needs its range: declare "
      "constexpr wk::EnumRange EnumRangeOf(TheEnum) { return {first, last}; } next to it");
  static constexpr FieldKind kKind = FieldKind::Enum;
  static void Read(E& v, const Json& j, LoadContext& ctx) {
    int n = 0;
    ReadEnumNumber(n, EnumRangeOf(E{}), j, ctx);
    v = static_cast<E>(n);
  }
  static Json Write(const E& v, SaveContext&) { return static_cast<int>(v); }
  static void Remap(E&, const Remapper&) {}
  static Json Sample(int seed, int variant) {
    const EnumRange r = EnumRangeOf(E{});
    return r.first + (seed + variant) % (r.last - r.first + 1);
  }
};

template <class V>
struct Codec<std::vector<V>> {
  static constexpr FieldKind kKind = FieldKind::List;
  static void Read(std::vector<V>& v, const Json& j, LoadContext& ctx) {
    if (!j.is_array()) ctx.Fail("expected a list, got " + JsonKindName(j));
    v.clear();
    // Sized first and filled in place: references inside elements are resolved later through
    // pointers to them, so the elements must not move again.
    v.resize(j.size());
    for (size_t i = 0; i < j.size(); ++i) {
      ctx.PushIndex(i);
      Codec<V>::Read(v[i], j[i], ctx);
      ctx.Pop();
    }
  }
  static Json Write(const std::vector<V>& v, SaveContext& ctx) {
    Json out = Json::array();
    for (const V& e : v) out.push_back(Codec<V>::Write(e, ctx));
    return out;
  }
  static void Remap(std::vector<V>& v, const Remapper& r) {
    for (V& e : v) Codec<V>::Remap(e, r);
  }
  static Json Sample(int seed, int variant) {
    return Json::array({Codec<V>::Sample(seed, variant), Codec<V>::Sample(seed + 1, variant)});
  }
};

template <class V>
struct Codec<std::map<std::string, V>> {
  static constexpr FieldKind kKind = FieldKind::Map;
  static void Read(std::map<std::string, V>& v, const Json& j, LoadContext& ctx) {
    if (!j.is_object()) ctx.Fail("expected an object (a map), got " + JsonKindName(j));
    v.clear();
    for (auto it = j.begin(); it != j.end(); ++it) {
      ctx.PushKey(it.key());
      Codec<V>::Read(v[it.key()], it.value(), ctx);
      ctx.Pop();
    }
  }
  static Json Write(const std::map<std::string, V>& v, SaveContext& ctx) {
    Json out = Json::object();
    for (const auto& [k, e] : v) out[k] = Codec<V>::Write(e, ctx);
    return out;
  }
  static void Remap(std::map<std::string, V>& v, const Remapper& r) {
    for (auto& [k, e] : v) Codec<V>::Remap(e, r);
  }
  static Json Sample(int seed, int variant) {
    return Json{{"k" + std::to_string(seed), Codec<V>::Sample(seed, variant)}};
  }
};

template <class R>
struct Codec<R, std::enable_if_t<IsRecord<R>::value>> {
  static constexpr FieldKind kKind = FieldKind::Record;
  static void Read(R& v, const Json& j, LoadContext& ctx) {
    ReadFields(RecordFields<R>(), &v, j, ctx);
  }
  static Json Write(const R& v, SaveContext& ctx) {
    return WriteFields(RecordFields<R>(), &v, ctx);
  }
  static void Remap(R& v, const Remapper& r) {
    for (const FieldDesc& f : RecordFields<R>()) f.access->Remap(&v, r);
  }
  static Json Sample(int seed, int variant) {
    Json out = Json::object();
    int i = 0;
    for (const FieldDesc& f : RecordFields<R>())
      out[f.name] = f.access->Sample(seed * 31 + i++, variant);
    return out;
  }
};

template <>
struct Codec<EntityRef> {
  static constexpr FieldKind kKind = FieldKind::EntityRef;
  static void Read(EntityRef& v, const Json& j, LoadContext& ctx);
  static Json Write(const EntityRef& v, SaveContext& ctx);
  static void Remap(EntityRef& v, const Remapper& r);
  // Round-trip tests name their one entity "E".
  static Json Sample(int, int) { return "E"; }
};

// Component references are written as the path of their entity; the first component of the
// referenced type on that entity is the target.
Component* FindComponentForRef(Entity* e, const std::function<bool(Component*)>& is_type);
std::string PathForComponentRef(const Component* c, SaveContext& ctx);

template <class T>
struct Codec<Ref<T>> {
  static constexpr FieldKind kKind = FieldKind::ComponentRef;
  static void Read(Ref<T>& v, const Json& j, LoadContext& ctx) {
    v = nullptr;
    if (j.is_null()) return;
    if (!j.is_string())
      ctx.Fail("expected an entity path (string) or null, got " + JsonKindName(j));
    Ref<T>* target = &v;
    ctx.AddFixup(j.get<std::string>(), [target](Entity* e) -> std::string {
      if (!e) return "no entity at that path";
      Component* c =
          FindComponentForRef(e, [](Component* c) { return dynamic_cast<T*>(c) != nullptr; });
      if (!c) return "the entity has no component of the referenced type";
      *target = static_cast<T*>(dynamic_cast<T*>(c));
      return "";
    });
  }
  static Json Write(const Ref<T>& v, SaveContext& ctx) {
    T* c = v.Get();
    if (!c) return nullptr;
    std::string p = PathForComponentRef(c, ctx);
    return p.empty() ? Json(nullptr) : Json(p);
  }
  static void Remap(Ref<T>& v, const Remapper& r) {
    if (T* c = v.Get()) v = static_cast<T*>(dynamic_cast<T*>(r.Map(static_cast<Component*>(c))));
  }
  static Json Sample(int, int) { return nullptr; }
};

template <>
struct Codec<TemplateRef> {
  static constexpr FieldKind kKind = FieldKind::TemplateRef;
  static void Read(TemplateRef& v, const Json& j, LoadContext& ctx);
  static Json Write(const TemplateRef& v, SaveContext&) {
    return v.name.empty() ? Json(nullptr) : Json(v.name);
  }
  static void Remap(TemplateRef&, const Remapper&) {}
  static Json Sample(int seed, int variant) {
    return "t" + std::to_string(seed) + "_" + std::to_string(variant);
  }
};

template <>
struct Codec<AssetRef> {
  static constexpr FieldKind kKind = FieldKind::AssetRef;
  static void Read(AssetRef& v, const Json& j, LoadContext& ctx);
  static Json Write(const AssetRef& v, SaveContext&) {
    return v.path.empty() ? Json(nullptr) : Json(v.path);
  }
  static void Remap(AssetRef&, const Remapper&) {}
  static Json Sample(int seed, int variant) {
    return "a" + std::to_string(seed) + "_" + std::to_string(variant);
  }
};

// ---- component types ----------------------------------------------------------------------------

enum HookBits : uint32_t {
  kHookFixedUpdate = 1u << 0,
  kHookUpdate = 1u << 1,
  // The contact hooks a type overrides: contacts are told only to components that listen.
  kHookTriggerEnter = 1u << 2,
  kHookTriggerStay = 1u << 3,
  kHookTriggerExit = 1u << 4,
  kHookCollisionEnter = 1u << 5,
};

struct TypeInfo {
  std::string name;
  std::function<std::unique_ptr<Component>()> create;
  std::vector<FieldDesc> fields;
  std::vector<MethodDesc> methods;
  uint32_t hooks = 0;
  const TypeInfo* base = nullptr;

  const FieldDesc* FindField(std::string_view n) const;
  const MethodDesc* FindMethod(std::string_view n) const;
  bool IsA(const TypeInfo* other) const;
};

namespace detail {
template <class T>
struct TypeSlot {
  static inline TypeInfo* info = nullptr;
};

template <class Arg>
Arg ConvertArg(const MethodArg& a);
template <>
bool ConvertArg<bool>(const MethodArg& a);
template <>
int ConvertArg<int>(const MethodArg& a);
template <>
float ConvertArg<float>(const MethodArg& a);
template <>
std::string ConvertArg<std::string>(const MethodArg& a);
}  // namespace detail

template <class T>
class TypeBuilder {
 public:
  explicit TypeBuilder(TypeInfo& info) : info_(info) {}

  template <class V, class C>
  TypeBuilder& Field(std::string name, V C::*member) {
    static_assert(std::is_base_of_v<C, T>, "the field must belong to this type or a base of it");
    CheckNewFieldName(info_.fields, name, info_.name);
    info_.fields.push_back(
        {std::move(name), Codec<V>::kKind, std::make_shared<MemberField<Component, C, V>>(member)});
    return *this;
  }

  template <class C>
  TypeBuilder& Method(std::string name, void (C::*fn)()) {
    info_.methods.push_back({std::move(name),
                             [fn](Component& c, const MethodArg&) { (static_cast<C&>(c).*fn)(); },
                             MethodArgKind::None});
    return *this;
  }

  template <class C, class A>
  TypeBuilder& Method(std::string name, void (C::*fn)(A)) {
    using Arg = std::remove_cvref_t<A>;
    constexpr MethodArgKind kind = std::is_same_v<Arg, bool>    ? MethodArgKind::Bool
                                   : std::is_same_v<Arg, int>   ? MethodArgKind::Int
                                   : std::is_same_v<Arg, float> ? MethodArgKind::Float
                                                                : MethodArgKind::String;
    info_.methods.push_back({std::move(name),
                             [fn](Component& c, const MethodArg& a) {
                               (static_cast<C&>(c).*fn)(detail::ConvertArg<Arg>(a));
                             },
                             kind});
    return *this;
  }

  // The last field takes no negative numbers (sizes, radii).
  TypeBuilder& NonNegative() {
    info_.fields.back().minimum = 0;
    return *this;
  }

  // Takes over the fields and methods of an already registered base type.
  template <class B>
  TypeBuilder& Inherit() {
    static_assert(std::is_base_of_v<B, T>);
    const TypeInfo* b = detail::TypeSlot<B>::info;
    // Without it the base's fields would be dropped and files would fail far from the cause.
    WK_ASSERT(b, "register the base type of " + info_.name + " before it (in the type list, " +
                     "a base type comes first)");
    info_.base = b;
    for (const FieldDesc& f : b->fields) CheckNewFieldName(info_.fields, f.name, info_.name);
    info_.fields.insert(info_.fields.end(), b->fields.begin(), b->fields.end());
    info_.methods.insert(info_.methods.end(), b->methods.begin(), b->methods.end());
    return *this;
  }

 private:
  TypeInfo& info_;
};

template <class T, class = void>
struct HasDescribe : std::false_type {};
template <class T>
struct HasDescribe<T, std::void_t<decltype(T::Describe(std::declval<TypeBuilder<T>&>()))>>
    : std::true_type {};

class TypeRegistry {
 public:
  static TypeRegistry& Get();

  // Registers T under `name` (its scene name). Registering the same type again does nothing.
  template <class T>
  TypeInfo& Add(std::string name);

  const TypeInfo* Find(std::string_view name) const;
  template <class T>
  static const TypeInfo* Of() {
    return detail::TypeSlot<T>::info;
  }
  std::vector<const TypeInfo*> All() const;

 private:
  std::map<std::string, std::unique_ptr<TypeInfo>, std::less<>> types_;
  std::vector<const TypeInfo*> order_;
};

}  // namespace wk
