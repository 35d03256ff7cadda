#include "core/LvlButton.h"

#include <string>

#include "core/Loading.h"
#include "core/StaticData.h"

void LvlButton::Describe(wk::TypeBuilder<LvlButton>& t) {
  t.Field("lvlText", &LvlButton::lvlText)
      .Field("lvl", &LvlButton::lvl)
      .Field("btn", &LvlButton::btn)
      .Method("Set", &LvlButton::Set);
}

void LvlButton::Set(int level) {
  lvl = level;
  btn = GetComponent<wk::Button>();
  lvlText = entity().GetComponentInChildren<wk::Text>(/*include_inactive=*/true);
  entity().set_name(std::to_string(level));
  if (wk::Text* t = lvlText.Get()) t->SetText(std::to_string(level));
  wk::Button* b = btn.Get();
  if (!b) return;
  // A copy of a wired template may carry the template's listener; one per button is enough.
  b->RemoveAllListeners();
  wk::Ref<LvlButton> self = this;
  b->AddListener([self] {
    if (LvlButton* me = self.Get()) {
      StaticData::MissionLevel = me->lvl;
      Loading::LoadLevel("game");
    }
  });
}
