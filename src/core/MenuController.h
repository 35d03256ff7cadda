#pragma once
// The level menu: builds pages of mission buttons, pages through them, marks the missions won and
// the highest one open, and starts "game" for the chosen mission.
#include <vector>

#include "core/LvlButton.h"
#include "platform/scene/Component.h"
#include "platform/ui/Ui.h"

class MenuController : public wk::Component {
 public:
  wk::AssetRef lvl_opened;
  wk::AssetRef lvl_completed;
  // We draw faces without sprite art too: these tints go with the two sprites.
  wk::Color lvl_opened_color{1.0f, 0.78f, 0.25f, 1.0f};
  wk::Color lvl_completed_color{0.36f, 0.78f, 0.42f, 1.0f};
  wk::Ref<wk::RectTransform> Levels;
  wk::Ref<LvlButton> TemplateBtn;
  wk::Ref<wk::GridLayoutGroup> TemplateBlock;
  std::vector<wk::Ref<LvlButton>> lvl_buttons;
  wk::Ref<wk::Button> Forw;
  wk::Ref<wk::Button> Prew;
  bool openAllLevels = false;
  float Spacing = 0;
  std::vector<wk::EntityRef> Blocks;
  int currentBlock = 0;
  wk::Ref<wk::GridLayoutGroup> GLG_Block;
  int CountLevels = 30;
  int CountInGroup = 10;
  std::vector<float> buttonXposs;  // wired, never read

  static void Describe(wk::TypeBuilder<MenuController>& t);
  void Awake() override;
  void Start() override;

  void Swipe(int dir);
  void OpenLevels();
  // Starts free play (0) or an open mission; any other level is refused with a log line.
  void LoadLevel(int lvl);
  bool CanStart(int lvl) const;
  void Quit();
  void ClearData();

 private:
  wk::Entity* NewBlock(int number, bool active);
  void SetFace(LvlButton& b, const wk::AssetRef& sprite, const wk::Color& tint);
};
