#include "autopilot/AutopilotSetup.h"

#include <memory>

#include "autopilot/Autopilot.h"
#include "platform/app/Report.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace {

// The badge: a dark rounded tag at the bottom centre of the HUD, between the stick and the
// action buttons, so whoever watches
// knows nobody is holding the stick.
class AutopilotBadge : public wk::Service {
 public:
  // A scene's entities switch on after the services hear of it: the badge goes in at the scene's
  // first frame.
  void SceneLoaded(wk::Scene&) override { pending_ = true; }
  void BeginFrame() override {
    if (!pending_) return;
    pending_ = false;
    // The HUD's own canvas: the screens and the loading cover above it come and go.
    wk::Canvas* top = nullptr;
    for (wk::Canvas* c : wk::FindObjectsOfType<wk::Canvas>())
      if (c->entity().ActiveInHierarchy() && (!top || c->entity().name() == "HUD")) top = c;
    if (!top) return;
    wk::Entity* tag = wk::World::Current().CreateEntity("AutopilotBadge", &top->entity());
    auto* r = tag->AddComponent<wk::RectTransform>();
    r->anchor_min = r->anchor_max = r->pivot = {0.5f, 0};
    r->anchored_position = {0, 18};
    r->size_delta = {132, 34};
    auto* back = tag->AddComponent<wk::Image>();
    back->color = {0.08f, 0.1f, 0.12f, 0.7f};
    back->shape = wk::Image::kShapeRoundedRect;
    back->raycast_target = false;
    wk::Entity* label = wk::World::Current().CreateEntity("Label", tag);
    auto* lr = label->AddComponent<wk::RectTransform>();
    lr->anchor_min = {0, 0};
    lr->anchor_max = {1, 1};
    lr->size_delta = {0, 0};
    auto* text = label->AddComponent<wk::Text>();
    text->text = "autopilot";
    text->font_size = 20;
    text->alignment = 4;
    text->bold = true;
    text->color = {0.55f, 1.0f, 0.6f, 1};
    text->raycast_target = false;
  }

 private:
  bool pending_ = false;
};

}  // namespace

void InstallAutopilot(wk::World& world, const std::string& record) {
  auto* pilot = world.AddService(std::make_unique<Autopilot>());
  if (!record.empty()) pilot->Record(record);
  world.AddService(std::make_unique<AutopilotBadge>());
  wk::Report::Add("autopilot", []() -> nlohmann::json {
    const Autopilot* a = Autopilot::Get();
    return a ? a->Report() : nlohmann::json();
  });
}
