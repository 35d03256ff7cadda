/*
 * Runs the game scene's main flow. Awake walks the creation table, Start begins ads and the
 * mission timer, and afterwards the methods here answer buttons and events: pausing, changing
 * scene, paying rewards and showing win screens. Progress lives in the static StaticData, which
 * outlasts this component, while controllers outside the core are reached through GameSystems
 * hooks that may be empty. Pausing works by setting the global time scale to 0, so each way out to
 * another scene that can follow a pause goes through Play first.
 */
#include "core/MainConroller.h"

#include "core/GameSystems.h"
#include "core/Loading.h"
#include "core/StaticData.h"
#include "hud/InGamePopup.h"
#include "hud/Sounder.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/storage/SettingsStore.h"

namespace {
void Interstitial() {
  // An empty hook makes this a no-op, so callers need no check of their own.
  if (auto& f = GameSystems::Get().show_interstitial) f();
}
}  // namespace

void MainConroller::Describe(wk::TypeBuilder<MainConroller>& t) {
  t.Field("player", &MainConroller::player)
      .Field("pull", &MainConroller::pull)
      .Field("spawn_controller", &MainConroller::spawn_controller)
      .Field("task_controller", &MainConroller::task_controller)
      .Field("ally_controller", &MainConroller::ally_controller)
      .Field("achievement_controller", &MainConroller::achievement_controller)
      .Field("quest_controller", &MainConroller::quest_controller)
      .Field("radar", &MainConroller::radar)
      .Field("popup", &MainConroller::popup)
      .Field("gold", &MainConroller::gold)
      .Field("win_screen", &MainConroller::win_screen)
      .Field("win_screen_quest", &MainConroller::win_screen_quest)
      .Field("lose_screen", &MainConroller::lose_screen)
      .Field("dead_screen", &MainConroller::dead_screen)
      .Field("next", &MainConroller::next)
      .Field("task_giver_windows", &MainConroller::task_giver_windows)
      .Field("sleepButton", &MainConroller::sleepButton)
      .Field("sleepImage", &MainConroller::sleepImage)
      .Field("PlayerLevel", &MainConroller::PlayerLevel)
      .Field("Experience", &MainConroller::Experience)
      .Method("Pause", &MainConroller::Pause)
      .Method("Play", &MainConroller::Play)
      .Method("Restart", &MainConroller::Restart)
      .Method("Menu", &MainConroller::Menu)
      .Method("NextLevel", &MainConroller::NextLevel)
      .Method("Rate", &MainConroller::Rate)
      .Method("TaskCompleted", &MainConroller::TaskCompleted)
      .Method("InvokeWinShow", &MainConroller::InvokeWinShow)
      .Method("WinShowQuest", &MainConroller::WinShowQuest)
      .Method("LoadLast", &MainConroller::LoadLast)
      .Method("DeletAll", &MainConroller::DeletAll)
      .Method("SetPlayerLevel", &MainConroller::SetPlayerLevel)
      .Method("AddExpirience", &MainConroller::AddExpirience);
}

void MainConroller::Awake() {
  // Each step may be empty until its controller exists; the order never changes.
  const GameSystems& systems = GameSystems::Get();
  // Order matters: StepLockNext and ShowGold read StaticData, which the first step initialises.
  for (int i = 0; i < kCreationStepCount; ++i)
    if (systems.creation[size_t(i)]) systems.creation[size_t(i)](*this);
}

void MainConroller::StepInitStaticData() {
  StaticData::Init();
}

void MainConroller::StepInitPull() {
  if (MonoPull* p = pull.Get()) p->Init();
}

void MainConroller::StepLockNext() {
  // There is no mission after MaxLevel, so the button that leads on is disabled.
  if (StaticData::MissionLevel == StaticData::MaxLevel)
    if (wk::Button* b = next.Get()) b->interactable = false;
}

void MainConroller::ShowGold() {
  if (wk::Text* t = gold.Get()) t->SetText(std::to_string(StaticData::GoldCurrent));
}

// The in-memory flag stays and goes back with the next Save.
void MainConroller::StepDeleteTutorialKey() {
  wk::Prefs::DeleteKey("TutorialCompleted");
}

void MainConroller::Start() {
  Interstitial();
  // Mission level 0 is free play, the one mode with repeating ads.
  if (StaticData::MissionLevel == 0) StartRoutine("TimeAds", TimeAds());
  if (auto& f = GameSystems::Get().start_mission_timer) f(*this);
}

wk::Routine MainConroller::TimeAds() {
  co_await wk::WaitSeconds(kAdsPeriod);
  Interstitial();
  // Starts itself again under the same name, giving one request per kAdsPeriod for as long as the
  // routine keeps being run.
  StartRoutine("TimeAds", TimeAds());
}

void MainConroller::Pause() {
  if (wk::Joystick* j = wk::Joystick::Active()) j->Hide();
  if (auto& f = GameSystems::Get().mute_player_air) f(true);
  wk::Time::SetScale(0);
}

void MainConroller::Play(bool showStick) {
  if (showStick)
    if (wk::Joystick* j = wk::Joystick::Active()) j->Show();
  wk::Time::SetScale(1);
  if (auto& f = GameSystems::Get().mute_player_air) f(true);
}

void MainConroller::Restart() {
  if (MonoPull* p = pull.Get()) p->PrintHash();
  // Sets the time scale back to 1 before the scene request; false leaves the joystick as it is.
  Play(false);
  Loading::LoadLevel("game");
}

void MainConroller::Menu() {
  Play(false);
  Loading::LoadLevel("menu");
}

void MainConroller::NextLevel() {
  Play(false);
  StaticData::MissionLevel += 1;
  StaticData::Save();
  Loading::LoadLevel("game");
}

void MainConroller::Rate() {
  if (auto& f = GameSystems::Get().rate) f();
}

void MainConroller::Reward(IAnimal& sender, int exp, int gold_gain) {
  // Taken before AddExp, which can raise the level. Comparing afterwards gives one level-up popup
  // and one round of hooks even if a single reward crosses several levels.
  const int level_before = StaticData::PlayerLevel;
  StaticData::AddExp(exp);
  StaticData::AddGold(gold_gain);
  if (StaticData::PlayerLevel > level_before) {
    if (PopupInfo* p = popup.Get()) p->Show("Level UP!");
    if (auto& f = GameSystems::Get().check_up_level) f(*this);
    if (StaticData::MissionLevel == 0) Interstitial();
    if (auto& f = GameSystems::Get().player_gain) f();
  }
  if (Sounder* s = Sounder::Instance()) s->Play("event");
  ShowGold();

  // The wired pool wins; the shared instance is the fallback when the reference is empty.
  MonoPull* p = pull.Get() ? pull.Get() : MonoPull::Instance();
  wk::Entity* e = p ? p->Pop("Popup") : nullptr;
  InGamePopup* ip = e ? e->GetComponent<InGamePopup>() : nullptr;
  // Experience and gold are already paid by now, so a missing pool or popup costs only the
  // floating number.
  if (!ip) return;
  // Until the player exists the popup rises from the controller itself.
  const wk::Transform& at = player ? player->transform() : transform();
  // The number shown is the animal's base reward, not the experience: a grab worth 10 pays 20
  // experience and 10 gold, and shows "+10".
  ip->Show(at.position(), wk::Color(255 / 255.0f, 235 / 255.0f, 4 / 255.0f, 1.0f),
           "+" + std::to_string(sender.Reward()), 0);
  // Applied after Show, to whatever position Show left the popup at: 4 units up and 8 forward
  // along the axes of the player or controller.
  ip->transform().set_position(ip->transform().position() + at.up() * 4.0f + at.forward() * 8.0f);
}

void MainConroller::RewardForKill(IAnimal& sender) {
  // Experience and gold are equal for a kill: a reward of 10 pays 10 of each.
  Reward(sender, sender.Reward(), sender.Reward());
}

void MainConroller::RewardForGrab(IAnimal& sender) {
  // Pays only for the first grab. The player sets the flag after raising the event; setting it
  // earlier would make this return before the first payment.
  if (sender.IsGrap()) return;
  Reward(sender, 2 * sender.Reward(), sender.Reward());
}

void MainConroller::TaskCompleted() {
  // Only finishing the newest open mission opens another. With the highest at 7, completing 7
  // makes it 8, replaying 3 changes nothing, and at MaxLevel it stays put.
  if (StaticData::MissionLevel == StaticData::HigestLevel &&
      StaticData::MissionLevel < StaticData::MaxLevel)
    StaticData::HigestLevel += 1;
  // Scheduled by name, so the string must match the method. The save below does not wait for the
  // delay, so progress is stored before the win screen appears.
  Invoke("InvokeWinShow", kWinDelay);
  StaticData::Save();
}

void MainConroller::InvokeWinShow() {
  Interstitial();
  const auto& reward = GameSystems::Get().current_task_reward;
  // Without a task hook the win screen is given a reward of 0.
  const int r = reward ? reward(*this) : 0;
  if (auto& f = GameSystems::Get().show_win_screen) f(*this, false, r);
  wk::Log::Info("WIN");
}

void MainConroller::QuestCompleted(int reward) {
  // Unlike a finished task, a quest shows its screen at once, without kWinDelay.
  WinShowQuest(reward);
  StaticData::Save();
}

void MainConroller::WinShowQuest(int Reward) {
  Interstitial();
  if (auto& f = GameSystems::Get().show_win_screen) f(*this, true, Reward);
}

void MainConroller::LoadLast() {
  // Changes the level in memory only; nothing is saved here.
  StaticData::MissionLevel = StaticData::HigestLevel;
  Loading::LoadLevel("game");
}

void MainConroller::DeletAll() {
  // Clears the stored preferences; the StaticData fields in memory are not reset here.
  wk::Prefs::DeleteAll();
}

void MainConroller::SetPlayerLevel() {
  // Copies this component's own field over the static of the same name and leaves the experience
  // total alone.
  StaticData::PlayerLevel = PlayerLevel;
  StaticData::Save();
}

void MainConroller::AddExpirience() {
  // Bypasses Reward, so a level gained this way brings no popup, sound or hook calls from this
  // class.
  StaticData::AddExp(Experience);
}
