/*
 * Awake builds the pages of mission buttons, and Start then paints them from the stored progress.
 * StaticData has to be loaded first, because both the number of buttons and the highest open
 * mission come from it. Blocks keeps the pages and lvl_buttons the buttons in mission order, so
 * index i stands for mission i + 1, and paging and painting both rely on that. A mission that
 * passes CanStart is left in StaticData::MissionLevel before the "game" scene is loaded.
 */
#include "core/MenuController.h"

#include <string>

#include "core/Loading.h"
#include "core/StaticData.h"
#include "platform/app/AppServices.h"
#include "platform/core/Log.h"
#include "platform/scene/World.h"
#include "platform/storage/SettingsStore.h"

void MenuController::Describe(wk::TypeBuilder<MenuController>& t) {
  t.Field("lvl_opened", &MenuController::lvl_opened)
      .Field("lvl_completed", &MenuController::lvl_completed)
      .Field("lvl_opened_color", &MenuController::lvl_opened_color)
      .Field("lvl_completed_color", &MenuController::lvl_completed_color)
      .Field("Levels", &MenuController::Levels)
      .Field("TemplateBtn", &MenuController::TemplateBtn)
      .Field("TemplateBlock", &MenuController::TemplateBlock)
      .Field("Forw", &MenuController::Forw)
      .Field("Prew", &MenuController::Prew)
      .Field("openAllLevels", &MenuController::openAllLevels)
      .Field("Spacing", &MenuController::Spacing)
      .Field("currentBlock", &MenuController::currentBlock)
      .Field("CountLevels", &MenuController::CountLevels)
      .Field("CountInGroup", &MenuController::CountInGroup)
      .Field("buttonXposs", &MenuController::buttonXposs)
      .Method("Swipe", &MenuController::Swipe)
      .Method("OpenLevels", &MenuController::OpenLevels)
      .Method("LoadLevel", &MenuController::LoadLevel)
      .Method("Quit", &MenuController::Quit)
      .Method("ClearData", &MenuController::ClearData);
}

// Appends a page and makes its grid the parent for the buttons created next, through GLG_Block.
// Null means a reference is not wired, and Awake stops there if that happens on the first page.
wk::Entity* MenuController::NewBlock(int number, bool active) {
  wk::Entity* levels = Levels ? &Levels->entity() : nullptr;
  if (!TemplateBlock || !levels) {
    wk::Log::Error("MenuController: \"TemplateBlock\" or \"Levels\" is not wired");
    return nullptr;
  }
  wk::Entity* block = wk::World::Current().Instantiate(TemplateBlock->entity(), levels, false);
  block->transform().set_local_scale({1, 1, 1});
  block->set_name("Block_" + std::to_string(number));
  block->SetActive(active);
  Blocks.push_back(block);
  GLG_Block = block->GetComponent<wk::GridLayoutGroup>();
  return block;
}

void MenuController::Awake() {
  StaticData::Init();
  // This replaces a count set in the scene, so the menu follows the game's own limit.
  CountLevels = StaticData::MaxLevel;
  if (Forw) Forw->interactable = true;
  if (Prew) Prew->interactable = false;
  lvl_buttons.clear();
  Blocks.clear();
  if (!NewBlock(1, true)) return;
  if (wk::GridLayoutGroup* g = Levels->GetComponent<wk::GridLayoutGroup>()) {
    Spacing = g->spacing.x;
    // The integer division drops the fraction: a spacing of 25 gives 12, not 12.5.
    const float half = float(int(Spacing) / 2);
    g->padding.x = half;  // left
    g->padding.y = half;  // right
  }
  if (!TemplateBtn) return wk::Log::Error("MenuController: \"TemplateBtn\" is not wired");
  // A zero here would make the % in the loop undefined, so a count that is not positive falls back
  // to 10.
  const int per_page = CountInGroup > 0 ? CountInGroup : 10;
  for (int level = 1; level <= CountLevels; ++level) {
    wk::Entity* parent = GLG_Block ? &GLG_Block->entity() : &Levels->entity();
    wk::Entity* e = wk::World::Current().Instantiate(TemplateBtn->entity(), parent, false);
    e->transform().set_local_scale({1, 1, 1});
    e->SetActive(true);  // the template itself stays hidden
    LvlButton* b = e->GetComponent<LvlButton>();
    b->Set(level);
    // Runs after the button is placed, so a full page keeps its last button and the next one goes
    // to the new page. The last mission opens none, which avoids an empty page: with 30 missions
    // and 10 a page, missions 10 and 20 open pages 2 and 3.
    if (level % per_page == 0 && level != CountLevels) NewBlock(level / per_page + 1, false);
    lvl_buttons.push_back(b);
  }
}

// The menu opens straight onto the pages, so they show what is unlocked from the first frame.
void MenuController::Start() {
  OpenLevels();
}

void MenuController::Swipe(int dir) {
  const int pages = int(Blocks.size());
  if (pages == 0) return;
  // The page arrows pass -1 and 1; anything else did not come from them.
  if (dir < -1 || dir > 1) return wk::Log::Error("MenuController.Swipe takes -1 or 1");
  // C++ % keeps the sign of the left side, hence the added pages. With 3 pages, going -1 from page
  // 0 gives -1, then (-1 + 3) % 3 = 2.
  currentBlock = ((currentBlock + dir) % pages + pages) % pages;
  for (wk::EntityRef& b : Blocks)
    if (b) b->SetActive(false);
  if (Blocks[size_t(currentBlock)]) Blocks[size_t(currentBlock)]->SetActive(true);
  // An arrow goes off at its end of the row; with a single page both do.
  if (Prew) Prew->interactable = currentBlock != 0;
  if (Forw) Forw->interactable = currentBlock != pages - 1;
}

// Only ever enables a button, so missions that are not painted keep the state they copied from the
// template.
void MenuController::SetFace(LvlButton& b, const wk::AssetRef& sprite, const wk::Color& tint) {
  if (wk::Button* btn = b.btn.Get()) btn->interactable = true;
  if (wk::Image* img = b.GetComponent<wk::Image>()) {
    img->sprite = sprite;
    img->color = tint;
  }
}

// With HigestLevel 4, missions 1 to 3 get the completed face and mission 4 the open one. The loop
// also stops at the number of buttons, which can be lower than n when Awake returned early.
void MenuController::OpenLevels() {
  const int count = int(lvl_buttons.size());
  const int n = openAllLevels ? CountLevels : StaticData::HigestLevel - 1;
  for (int i = 0; i < n && i < count; ++i)
    if (LvlButton* b = lvl_buttons[size_t(i)].Get())
      SetFace(*b, lvl_completed, lvl_completed_color);
  // Painted last so that it replaces the completed face which openAllLevels has just given this
  // button.
  const int open = StaticData::HigestLevel - 1;
  if (open >= 0 && open < count)
    if (LvlButton* b = lvl_buttons[size_t(open)].Get()) SetFace(*b, lvl_opened, lvl_opened_color);
}

// With HigestLevel 4, missions 1 to 4 pass and 5 needs openAllLevels. CountLevels is a public
// field, so StaticData::MaxLevel bounds the level as well.
bool MenuController::CanStart(int lvl) const {
  if (lvl == 0) return true;  // free play is always open
  const int highest = openAllLevels ? CountLevels : StaticData::HigestLevel;
  return lvl >= 1 && lvl <= CountLevels && lvl <= StaticData::MaxLevel && lvl <= highest;
}

void MenuController::LoadLevel(int lvl) {
  // Only what a button of the menu could ask for: free play or an open mission.
  if (!CanStart(lvl))
    return wk::Log::Error("MenuController.LoadLevel: mission " + std::to_string(lvl) +
                          " is not open (0 for free play, 1.." +
                          std::to_string(openAllLevels ? CountLevels : StaticData::HigestLevel) +
                          ")");
  StaticData::MissionLevel = lvl;
  Loading::LoadLevel("game");
}

void MenuController::Quit() {
  wk::App::Quit();
}

void MenuController::ClearData() {
  wk::Prefs::DeleteAll();
}
