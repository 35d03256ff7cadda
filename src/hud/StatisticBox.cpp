/*
 * Fills the statistics panel from the game's shared state. Show writes the level, the six stats,
 * the herd and the experience in one pass and keeps nothing between calls, so it has to run again
 * after a change. The stat block comes through the UpgradePlayer hook, the other game data from
 * StaticData. Widgets that are not set are skipped one by one, so a partly wired panel still shows
 * the rest.
 */
#include "hud/StatisticBox.h"

#include <algorithm>

#include "core/StaticData.h"
#include "hud/UpgradePlayer.h"

void StatisticBox::Describe(wk::TypeBuilder<StatisticBox>& t) {
  t.Field("level", &StatisticBox::level)
      .Field("health", &StatisticBox::health)
      .Field("hunger", &StatisticBox::hunger)
      .Field("energy", &StatisticBox::energy)
      .Field("attack", &StatisticBox::attack)
      .Field("armor", &StatisticBox::armor)
      .Field("regenHp", &StatisticBox::regenHp)
      .Field("herd", &StatisticBox::herd)
      .Field("breed", &StatisticBox::breed)
      .Field("herd_parent", &StatisticBox::herd_parent)
      .Field("herd_width_base", &StatisticBox::herd_width_base)
      .Field("message_herd", &StatisticBox::message_herd)
      .Field("message_breed", &StatisticBox::message_breed)
      .Field("InfoLevlText", &StatisticBox::InfoLevlText)
      .Field("ExpSlider", &StatisticBox::ExpSlider)
      .Method("Show", &StatisticBox::Show);
}

std::string StatisticBox::LevelLine(int level, int exp, int exp_total) {
  return "lvl: " + std::to_string(level) + " EXP: " + std::to_string(exp) + "/" +
         std::to_string(exp_total);
}

namespace {
void SetNumber(const wk::Ref<wk::Text>& text, int value) {
  if (wk::Text* t = text.Get()) t->SetText(std::to_string(value));
}

// Switches on the first `count` icons; the rest stay as they are (an icon once earned stays).
void ShowIcons(const std::vector<wk::EntityRef>& icons, int count) {
  // A negative count is raised to 0 before the cast, since size_t(-1) would be huge and light
  // every icon. A count of 8 with 5 icons lights 5.
  const size_t n = std::min(icons.size(), size_t(std::max(count, 0)));
  for (size_t i = 0; i < n; ++i)
    if (wk::Entity* e = icons[i].Get()) e->SetActive(true);
}
}  // namespace

void StatisticBox::Show() {
  SetNumber(level, StaticData::PlayerLevel);
  // Without a player (the panel seen from a test or another scene) the values are the stored
  // maxima, which a fresh player starts with.
  PlayerStats* stats = UpgradePlayer::Stats ? UpgradePlayer::Stats() : nullptr;
  auto value = [stats](StatType t) {
    return stats ? stats->GetCurrentValue(t) : StaticData::GetStatValue(t);
  };
  SetNumber(health, value(StatType::health));
  SetNumber(hunger, value(StatType::hunger));
  // The attack label shows the stat that StatType calls damage.
  SetNumber(attack, value(StatType::damage));
  SetNumber(armor, value(StatType::armor));
  SetNumber(regenHp, value(StatType::regenHp));
  SetNumber(energy, value(StatType::energy));

  const int allies = StaticData::ally_info.AllyCount();
  const int young = StaticData::ally_info.ChildCount();
  if (wk::Text* m = message_herd.Get()) m->entity().SetActive(allies == 0);
  if (wk::Text* m = message_breed.Get()) m->entity().SetActive(young == 0);
  // The row grows with the herd: at a base of 100, 3 allies give a width of 300 and none gives 0.
  if (wk::RectTransform* r = herd_parent.Get()) r->size_delta.x = herd_width_base * float(allies);
  ShowIcons(herd, allies);
  ShowIcons(breed, young);

  const int total = StaticData::ExpTotal();
  if (wk::Text* t = InfoLevlText.Get())
    t->SetText(LevelLine(StaticData::PlayerLevel, StaticData::ExpCurrent, total));
  // Without an experience total the bar is empty instead of dividing by zero; 30 of 120 gives
  // 0.25.
  if (wk::Slider* s = ExpSlider.Get())
    s->SetValueWithoutNotify(total > 0 ? float(StaticData::ExpCurrent) / float(total) : 0.0f);
}
