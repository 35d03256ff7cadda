/*
 * Drives one achievement row through its three looks (counting, ready, collected) and pays its
 * gold. The look methods change only what is shown; the payment happens in the click handler that
 * Init attaches, which stores the collected flag, adds the gold and then switches the row to its
 * collected look.
 */
#include "hud/AchievementAttribute.h"

#include <cstdio>

#include "core/MainConroller.h"
#include "core/StaticData.h"
#include "platform/core/Log.h"
#include "platform/storage/SettingsStore.h"

void AchievementAttribute::Describe(wk::TypeBuilder<AchievementAttribute>& t) {
  t.Field("CountMoney", &AchievementAttribute::CountMoney)
      .Field("getButton", &AchievementAttribute::getButton)
      .Field("NameAchievement", &AchievementAttribute::NameAchievement)
      .Field("TextAchievement", &AchievementAttribute::TextAchievement)
      .Field("Progress", &AchievementAttribute::Progress)
      .Field("ImageReward", &AchievementAttribute::ImageReward)
      .Field("CountMoneyText", &AchievementAttribute::CountMoneyText)
      .Field("idle_color", &AchievementAttribute::idle_color)
      .Field("ready_color", &AchievementAttribute::ready_color)
      .Method("NoActive", &AchievementAttribute::NoActive)
      .Method("Active", &AchievementAttribute::Active)
      .Method("GetReward", &AchievementAttribute::GetReward)
      .Method("Init", &AchievementAttribute::Init);
}

void AchievementAttribute::DisabledColorWhite() {
  if (wk::Button* b = getButton.Get()) b->disabled_color = wk::Color(1, 1, 1, 1);
}

// Colours the image on the button's own entity, leaving the button's tint settings alone. A row
// without a button or image is skipped.
void AchievementAttribute::PaintButton(const wk::Color& c) {
  wk::Button* b = getButton.Get();
  if (wk::Image* img = b ? b->GetComponent<wk::Image>() : nullptr) img->color = c;
}

void AchievementAttribute::NoActive() {
  DisabledColorWhite();
  PaintButton(idle_color);
  if (wk::Entity* mark = ImageReward.Get()) mark->SetActive(false);
  if (wk::Button* b = getButton.Get()) b->interactable = false;
}

void AchievementAttribute::Active() {
  DisabledColorWhite();
  PaintButton(ready_color);
  // Each row made ready goes to the very top, so of several, the last one activated ends up first.
  transform().SetAsFirstSibling();
  if (wk::Entity* mark = ImageReward.Get()) mark->SetActive(false);
  if (wk::Button* b = getButton.Get()) b->interactable = true;
}

void AchievementAttribute::GetReward() {
  PaintButton(idle_color);
  if (wk::Entity* mark = ImageReward.Get()) mark->SetActive(true);
  if (wk::Button* b = getButton.Get()) b->interactable = false;
  transform().SetSiblingIndex(kCollectedIndex);
}

void AchievementAttribute::Init() {
  if (wk::Text* t = CountMoneyText.Get()) t->SetText("+" + std::to_string(CountMoney));
  wk::Button* b = getButton.Get();
  if (!b) return;
  // Without this a second Init would add a second handler, and one click would pay twice.
  b->RemoveAllListeners();
  b->AddListener(this, [this] { OnGetReward(); });
}

void AchievementAttribute::OnGetReward() {
  wk::Button* b = getButton.Get();
  if (b) {
    const wk::Color c = b->disabled_color;
    char line[96];
    std::snprintf(line, sizeof line, "RGBA(%.3f, %.3f, %.3f, %.3f)", c.r, c.g, c.b, c.a);
    wk::Log::Info(line);
  }
  DisabledColorWhite();
  // The title is the achievement's name: its "bool" key marks the gold as collected.
  if (wk::Text* name = NameAchievement.Get()) {
    // The key is the shown title plus "bool": a row titled "Hunter" is stored as "Hunterbool".
    wk::Prefs::SetInt(name->text + "bool", 1);
    wk::Prefs::Save();
  }
  StaticData::AddGold(CountMoney);
  // ShowGold prints the store's current total, so it has to come after AddGold.
  if (MainConroller* m = MainConroller::Instance()) m->ShowGold();
  // Saved after the addition, so the stored total includes this reward.
  StaticData::Save();
  GetReward();
}
