#include "core/MainConroller.h"

#include "allies/AllyController.h"
#include "animals/BotController.h"
#include "animals/ConfineBot.h"
#include "animals/NPCBehaviour.h"
#include "core/Loading.h"
#include "core/StaticData.h"
#include "hud/DeadScreen.h"
#include "hud/InGamePopup.h"
#include "hud/LooseScrin.h"
#include "hud/PopupInfo.h"
#include "hud/Sounder.h"
#include "hud/WinScreen.h"
#include "missions/AchievementController.h"
#include "missions/QuestControll.h"
#include "missions/TaskController.h"
#include "missions/TaskGiverController.h"
#include "missions/TaskGiverWindows.h"
#include "platform/ads/RateUs.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/storage/SettingsStore.h"
#include "player/PlayerController.h"
#include "services/VHAdsManager.h"

namespace {
// The player's air-motion sound; Pause and Play both mute it.
void MutePlayerAir(PlayerController* p) {
  if (wk::AudioSource* a = p ? p->playerAirMotionAudioSource.Get() : nullptr) a->set_mute(true);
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

// The scene's controllers start here, in this order and nowhere else: the pool, the spawn
// controller and the player exist before anything that uses them, and the main controller's
// handlers are subscribed before anyone else's to the same events, so they run first.
void MainConroller::Awake() {
  // 1. The progression store, once per program run.
  StaticData::Init();
  // 2. The object pool.
  if (MonoPull* pool = pull.Get()) pool->Init();
  // 3. The spawn controller.
  BotController* spawn = spawn_controller.Get();
  if (spawn) spawn->Init();
  // 4. RewardForKill to its OnDeath.
  if (spawn)
    spawn->OnDeath.Subscribe(this, [this](NPCBehaviour* npc) {
      if (npc) RewardForKill(*npc);
    });
  // 5. RewardForGrab to the player's OnGrap.
  PlayerController* p = player.Get();
  if (p)
    p->OnGrap.Subscribe(this, [this](NPCBehaviour* npc) {
      if (npc) RewardForGrab(*npc);
    });
  // 6. The player. Its Init subscribes its corpse check to the spawn controller's OnDeath; the
  //    player cannot see the spawn controller, so that subscription is made here on its behalf,
  //    owned by the player, in the same place: after the kill reward.
  if (p) {
    p->Init();
    if (spawn)
      spawn->OnDeath.Subscribe(p, [p](NPCBehaviour* npc) {
        if (npc) p->CorpseCheck(npc, npc->eatable_corpse);
      });
  }
  // 7. The ally roster, once the player is there to line the herd up behind.
  if (AllyController* allies = ally_controller.Get()) allies->Init();
  // 8. The mission controller.
  TaskController* tc = task_controller.Get();
  if (tc) {
    tc->Init();
    // The player's mission hooks: a release stops the clock of a held grab, a finished sleep
    // completes a sleep mission. The player cannot see the mission controller.
    if (p) {
      p->OnDrop.Subscribe(tc, [tc](NPCBehaviour*) { tc->StopCr(); });
      p->OnSlept.Subscribe(tc, [tc] { tc->Sleep(); });
    }
    // Confined animals report their eaten corpses here.
    ConfineBot::ItemEated = [](Food* food) {
      if (TaskController* t = TaskController::Instance()) t->ItemEated(food);
    };
  }
  // 9. The achievements.
  if (AchievementController* a = achievement_controller.Get()) a->Init();
  // 10. No next mission after the last.
  if (StaticData::MissionLevel == StaticData::MaxLevel)
    if (wk::Button* b = next.Get()) b->interactable = false;
  // 11. The level's mission. A mission met as it is installed completes here, before the win
  //     handler listens: only the subscribers made before this step hear of it.
  if (tc) tc->SetTask(TaskIdFor(StaticData::MissionLevel));
  // 12. The win handler.
  if (tc) tc->OnComplete.Subscribe(this, [this] { TaskCompleted(); });
  // 13. The quest givers.
  TaskGiverController* quests = quest_controller.Get();
  if (quests) quests->Init();
  // 14. QuestCompleted to their OnCompleteQuest, with the reward of the completed quest.
  if (quests)
    quests->OnCompleteQuest.Subscribe(this, [this](QuestControll* q) {
      if (q) QuestCompleted(q->CurrentQuest.reward);
    });
  // 15. The gold counter.
  ShowGold();
  // 16. Rewards and small things on layer 16 are drawn to 20 units by the player's camera.
  if (wk::Camera* cam = p ? p->camera.Get() : nullptr) {
    std::vector<float> d = cam->layer_cull_distances;
    if (d.size() <= size_t(kRewardLayer)) d.resize(kRewardLayer + 1, 0);
    d[kRewardLayer] = kRewardLayerCulling;
    cam->SetLayerCullDistances(d);
  }
  // 17. The stored tutorial flag goes; the in-memory one stays and goes back with the next Save.
  wk::Prefs::DeleteKey("TutorialCompleted");
}

void MainConroller::ShowGold() {
  if (wk::Text* t = gold.Get()) t->SetText(std::to_string(StaticData::GoldCurrent));
}

// Asks the ads manager for an interstitial; whether one shows is the ads manager's to decide.
void MainConroller::Interstitial() {
  ++interstitial_requests_;
  if (VHAdsManager* ads = VHAdsManager::Instance()) ads->ShowInterstitial();
}

void MainConroller::Start() {
  Interstitial();
  if (StaticData::MissionLevel == 0) StartRoutine("TimeAds", TimeAds());
}

wk::Routine MainConroller::TimeAds() {
  co_await wk::WaitSeconds(kAdsPeriod);
  Interstitial();
  StartRoutine("TimeAds", TimeAds());
}

void MainConroller::Pause() {
  if (wk::Joystick* j = wk::Joystick::Active()) j->Hide();
  MutePlayerAir(player.Get());
  wk::Time::SetScale(0);
}

void MainConroller::Play(bool showStick) {
  if (showStick)
    if (wk::Joystick* j = wk::Joystick::Active()) j->Show();
  wk::Time::SetScale(1);
  MutePlayerAir(player.Get());
}

void MainConroller::Restart() {
  if (MonoPull* p = pull.Get()) p->PrintHash();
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
  wk::RateUsDialog::Instance().Show();
}

void MainConroller::Reward(IAnimal& sender, int exp, int gold_gain) {
  const int level_before = StaticData::PlayerLevel;
  StaticData::AddExp(exp);
  StaticData::AddGold(gold_gain);
  if (StaticData::PlayerLevel > level_before) {
    if (PopupInfo* p = popup.Get()) p->Show("Level UP!");
    if (AchievementController* a = achievement_controller.Get()) a->CheckUpLevel();
    if (StaticData::MissionLevel == 0) Interstitial();
    if (PlayerController* p = PlayerController::Instance()) p->Gain();
  }
  if (Sounder* s = Sounder::Instance()) s->Play("event");
  ShowGold();

  MonoPull* p = pull.Get() ? pull.Get() : MonoPull::Instance();
  wk::Entity* e = p ? p->Pop("Popup") : nullptr;
  InGamePopup* ip = e ? e->GetComponent<InGamePopup>() : nullptr;
  if (!ip) return;
  // Until the player exists the popup rises from the controller itself.
  const wk::Transform& at = player ? player->transform() : transform();
  ip->Show(at.position(), wk::Color(255 / 255.0f, 235 / 255.0f, 4 / 255.0f, 1.0f),
           "+" + std::to_string(sender.Reward()), 0);
  ip->transform().set_position(ip->transform().position() + at.up() * 4.0f + at.forward() * 8.0f);
}

void MainConroller::RewardForKill(IAnimal& sender) {
  Reward(sender, sender.Reward(), sender.Reward());
}

void MainConroller::RewardForGrab(IAnimal& sender) {
  if (sender.IsGrap()) return;
  Reward(sender, 2 * sender.Reward(), sender.Reward());
}

void MainConroller::CompleteMission() {
  if (TaskController* tc = task_controller.Get())
    tc->CompleteMission();
  else
    wk::Log::Error("CompleteMission: no mission controller in this scene");
}

void MainConroller::TaskCompleted() {
  if (TaskController* tc = task_controller.Get()) tc->completed = true;
  if (StaticData::MissionLevel == StaticData::HigestLevel &&
      StaticData::MissionLevel < StaticData::MaxLevel)
    StaticData::HigestLevel += 1;
  Invoke("InvokeWinShow", kWinDelay);
  StaticData::Save();
}

void MainConroller::InvokeWinShow() {
  Interstitial();
  wk::Log::Info("WIN");
  TaskController* tasks = task_controller.Get();
  if (WinScreen* w = win_screen.Get()) w->Show(tasks ? tasks->current_task.reward : 0);
}

void MainConroller::QuestCompleted(int reward) {
  WinShowQuest(reward);
  StaticData::Save();
}

void MainConroller::WinShowQuest(int Reward) {
  Interstitial();
  if (WinScreen* w = win_screen_quest.Get()) w->Show(Reward);
}

void MainConroller::LoadLast() {
  StaticData::MissionLevel = StaticData::HigestLevel;
  Loading::LoadLevel("game");
}

void MainConroller::DeletAll() {
  wk::Prefs::DeleteAll();
}

void MainConroller::SetPlayerLevel() {
  StaticData::PlayerLevel = PlayerLevel;
  StaticData::Save();
}

void MainConroller::AddExpirience() {
  StaticData::AddExp(Experience);
}
