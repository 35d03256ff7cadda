#include "allies/AllyController.h"

#include <algorithm>
#include <charconv>

#include "core/MainConroller.h"
#include "core/StaticData.h"
#include "platform/core/Log.h"
#include "platform/physics/Physics.h"
#include "platform/storage/SettingsStore.h"
#include "player/PlayerController.h"
#include "player/PlayerGroundChecker.h"

namespace {

// Placed at a point under the ground (a hill behind the player), an animal would stay buried
// until the ground keeper finds it: it goes onto the ground there instead.
wk::Vec3 NotUnderGround(wk::Vec3 p) {
  constexpr float kAbove = 60;
  wk::RaycastHit hit;
  if (wk::Physics::Raycast(p + wk::Vec3(0, kAbove, 0), -wk::kUp, hit, kAbove + 1,
                           1u << PlayerGroundChecker::kGroundLayer, false) &&
      hit.point.y > p.y)
    p.y = hit.point.y;
  return p;
}

PlayerController* ThePlayer() {
  if (MainConroller* m = MainConroller::Instance())
    if (PlayerController* p = m->player.Get()) return p;
  return PlayerController::Instance();
}

}  // namespace

void AllyController::Describe(wk::TypeBuilder<AllyController>& t) {
  t.Field("allies", &AllyController::allies)
      .Field("separator", &AllyController::separator)
      .Method("Init", &AllyController::Init)
      .Method("SaveTamedAlliedID", &AllyController::SaveTamedAlliedID)
      .Method("ClearAllyData", &AllyController::ClearAllyData)
      .Method("MaxAllies", &AllyController::MaxAllies);
}

std::optional<std::vector<int>> AllyController::GetTamedAlliesID() const {
  const std::string stored = wk::Prefs::GetString(kTamedAlliesKey, "");
  if (stored.empty()) return std::nullopt;
  const char sep = separator.empty() ? ',' : separator[0];
  std::vector<int> ids;
  size_t from = 0;
  for (;;) {
    const size_t to = std::min(stored.find(sep, from), stored.size());
    const std::string_view piece(stored.data() + from, to - from);
    int id = 0;
    const auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), id);
    if (ec == std::errc() && end == piece.data() + piece.size() && !piece.empty())
      ids.push_back(id);
    else
      wk::Log::Error("\"TamedAllies\" holds \"" + std::string(piece) +
                     "\", which is not an ally ID; it is left out");
    if (to >= stored.size()) break;
    from = to + 1;
  }
  return ids;
}

void AllyController::SaveTamedAlliedID() {
  std::string ids;
  for (size_t i = 0; i < allies.size(); ++i)
    if (Ally* a = allies[i].Get(); a && a->ally) ids += std::to_string(i) + separator;
  if (!ids.empty()) ids.pop_back();
  wk::Prefs::SetString(kTamedAlliesKey, ids);
}

void AllyController::ClearAllyData() {
  wk::Prefs::SetString(kTamedAlliesKey, "");
  wk::Prefs::SetInt("ChildCount", 0);
  wk::Prefs::SetInt("AllyCount", 0);
}

void AllyController::MaxAllies() {
  wk::Prefs::SetString(kTamedAlliesKey, "0,1,2,3,4");
  wk::Prefs::SetInt("ChildCount", 3);
  wk::Prefs::SetInt("AllyCount", 5);
}

void AllyController::Tame(size_t count) {
  if (count > allies.size())
    wk::Log::Error("AllyController: " + std::to_string(count) + " allies to tame, the roster has " +
                   std::to_string(allies.size()));
  for (size_t i = 0; i < std::min(count, allies.size()); ++i)
    if (Ally* a = allies[i].Get()) a->AddToHerd();
}

void AllyController::Init() {
  cInstance = this;
  offspring_.clear();
  // 1. The stored IDs and the player.
  const std::optional<std::vector<int>> stored = GetTamedAlliesID();
  PlayerController* player = ThePlayer();
  // 2. Levels that start with a herd of three.
  if (std::find(std::begin(kHerdLevels), std::end(kHerdLevels), StaticData::MissionLevel) !=
      std::end(kHerdLevels))
    Tame(3);
  // 3. As many allies as there are stored entries, from the first: the entries' values do not
  //    say which.
  if (stored) Tame(stored->size());
  // 4. The offspring, one per stored child, from the first allies of the roster.
  const int children = StaticData::ally_info.ChildCount();
  if (children > int(allies.size()))
    wk::Log::Error("AllyController: " + std::to_string(children) +
                   " offspring stored, the roster has " + std::to_string(allies.size()) +
                   " parents");
  for (int i = 0; i < std::min(children, int(allies.size())); ++i) {
    Ally* parent = allies[size_t(i)].Get();
    if (!parent) continue;
    IAlly* young = player ? player->MakeBaby(*parent) : nullptr;
    if (young)
      if (auto* a = dynamic_cast<Ally*>(young->AllyComponent())) offspring_.push_back(a);
  }
  // 5. From now on every taming stores the roster; the herd lines up two units behind the player,
  //    the first two units to its left.
  const wk::Transform* pt = player ? &player->transform() : nullptr;
  int k = 0;
  for (const wk::Ref<Ally>& ref : allies) {
    Ally* a = ref.Get();
    if (!a) continue;
    a->OnTame.Subscribe(this, [this](Ally*) { SaveTamedAlliedID(); });
    if (!a->ally || !pt) continue;
    a->transform().set_position(NotUnderGround(pt->position() - 2.0f * pt->forward() +
                                               float(k - 2) * pt->right() + wk::kUp));
    ++k;
  }
  // 6. The offspring fifty units behind, ten apart to the right.
  if (!pt) return;
  for (size_t j = 0; j < offspring_.size(); ++j)
    if (Ally* a = offspring_[j].Get())
      a->transform().set_position(
          NotUnderGround(pt->position() - 50.0f * pt->forward() + 10.0f * float(j) * pt->right()));
}
