#pragma once
// The radar panel: the animals around the player as coloured markers, green for harmless ones and
// followers, red for aggressive ones, yellow for the rest, turned with the player so its heading
// points up. The markers are the panel's own images from the third on; each frame they are given
// out anew, in list order, to the spawned animals, then to the animals that were in the scene at
// the start, then to the registered followers. More animals than markers: the extra ones are not
// shown. Allocates nothing per frame.
#include <string>
#include <vector>

#include "core/IAnimal.h"
#include "platform/scene/Component.h"
#include "platform/ui/Ui.h"

class Radar : public wk::Component {
 public:
  wk::EntityRef playerTransform;
  std::vector<wk::Ref<wk::Image>> radarObjects;
  std::vector<wk::Ref<wk::Image>> botColor;
  std::vector<IAnimal*> npces;
  // Animals behind their components: the handle says when one has been destroyed.
  std::vector<wk::ComponentHandle> questNPCes;
  std::vector<wk::EntityRef> AddedNpc;
  wk::Color calpha{1, 1, 1, 0};
  float a = 0;

  static constexpr float kRadiusSqr = 4950.0f;
  static constexpr int kFirstMarker = 2;
  static inline const wk::Color kGreen{0, 1, 0, 1};
  static inline const wk::Color kRed{1, 0, 0, 1};
  static inline const wk::Color kYellow{1, 235.0f / 255.0f, 4.0f / 255.0f, 1};

  static void Describe(wk::TypeBuilder<Radar>& t);
  void Start() override;
  void Update() override;

  void AddToRadar(wk::Entity* follower);

  // Where marker i shows on the panel: its local position turned by the panel's rotation.
  wk::Vec2 DisplayPosition(int i) const;

 private:
  void Place(size_t i, const wk::Vec3& d);
  void Name(size_t i, const char* label, const std::string& who);
  std::string name_buf_;
  // Each marker's rect, looked up once (again only while it has none).
  std::vector<wk::Ref<wk::RectTransform>> marker_rects_;
  // The panel's turn of this frame, as DisplayPosition works it out.
  float turn_cos_ = 1, turn_sin_ = 0;
  // The spawn controller, as the animals offer it to the HUD.
  wk::ComponentHandle spawner_;
};
