#pragma once
// The pause panel of the "game" scene and the record of which screen is open.
//
// PausePanel sits on an entity that is always on (the HUD's menu button and Escape call Open);
// the panel it shows is a child that is off while playing. It offers resume, restart, the level
// menu (bound in the scene to the main controller), the upgrades and statistics, and sound on and
// off, kept in the stored setting "Sound". It never opens over the win or death screen, nor while
// something else holds the game stopped (an advertisement, a quest window).
#include <string>
#include <vector>

#include "hud/StatisticBox.h"
#include "hud/UpgradeBox.h"
#include "platform/scene/Component.h"
#include "platform/ui/Ui.h"

// The screens that are up, in the order they opened: the screens add themselves when they show
// and go when they hide. The newest one still up is "the open screen" (null when none).
class OpenScreens {
 public:
  // `name` stands for the entity's own name in Current() when given.
  static void Opened(wk::Entity& screen, std::string name = {});
  static void Closed(wk::Entity& screen);
  // The entity name of the newest open screen, or "" when none is up.
  static std::string Current();
  // A win or death screen is up: nothing else opens over it.
  static bool EndScreenUp();
  static void MarkEndScreen(wk::Entity& screen);

 private:
  struct Entry {
    wk::EntityRef entity;
    bool end_screen = false;
    std::string name;
  };
  static void Prune();
  static inline std::vector<Entry> open_;
};

class PausePanel : public wk::Component {
 public:
  wk::EntityRef panel;
  wk::EntityRef upgrades;
  wk::Ref<UpgradeBox> upgradeBox;
  wk::Ref<StatisticBox> statisticBox;
  wk::Ref<wk::Text> soundLabel;
  // Opens the achievements panel; shown only when the scene has one.
  wk::EntityRef achievementsButton;

  static constexpr const char* kSoundKey = "Sound";

  static void Describe(wk::TypeBuilder<PausePanel>& t);
  void Awake() override;
  void Update() override;

  void Open();
  void Resume();
  void ToggleSound();
  void OpenUpgrades();
  void CloseUpgrades();
  void OpenAchievements();

  static bool SoundOn();
  bool IsOpen() const;

 private:
  void ShowSound();
  void Hide(const wk::EntityRef& e);

  // The stored setting as read at creation and switched since (read every frame).
  bool sound_on_ = true;
};
