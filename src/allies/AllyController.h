#pragma once
// The roster of the scene's tamable animals: at level start it tames again the allies of earlier
// runs, re-creates the offspring and lines both up behind the player; from then on it stores the
// set of tamed allies ("TamedAllies") whenever one more is tamed. An ally's ID is its place in
// `allies`. The ally and offspring counts that limit taming belong to the progression store.
#include <optional>
#include <string>
#include <vector>

#include "allies/Ally.h"
#include "platform/scene/Component.h"
#include "platform/scene/World.h"

class AllyController : public wk::Component {
 public:
  std::vector<wk::Ref<Ally>> allies;
  std::string separator = ",";

  static constexpr const char* kTamedAlliesKey = "TamedAllies";
  // Mission levels that start with the first three allies of the roster in the herd.
  static constexpr int kHerdLevels[] = {11, 20, 22, 25, 30};

  static void Describe(wk::TypeBuilder<AllyController>& t);
  static AllyController* Instance() { return cInstance.Get(); }

  void Init();
  // The stored IDs in stored order, or none for a missing or empty value.
  std::optional<std::vector<int>> GetTamedAlliesID() const;
  void SaveTamedAlliedID();
  // Developer buttons: they write the stored settings only (see the progression store).
  void ClearAllyData();
  void MaxAllies();

  // The offspring made by the last Init, in creation order.
  const std::vector<wk::Ref<Ally>>& offspring() const { return offspring_; }

 private:
  static inline wk::StaticInstance<AllyController> cInstance;
  void Tame(size_t count);
  std::vector<wk::Ref<Ally>> offspring_;
};
