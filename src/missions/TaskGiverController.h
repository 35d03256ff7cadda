#pragma once
// The side quests of the game scene: the quest list, the quests the player accepted (each a zone
// in the world and a line in the quest panel, in order of acceptance) and the current one, at
// which the quest arrow points in free play. Counts kills and meals from the spawn controller,
// removes completed quests and reports each completion through OnCompleteQuest (the main
// controller answers with the quest win screen, which pays the reward). One per game scene; the
// main controller calls Init once at creation.
//
// Removal runs at the end of every death and meal handling and inside the completion handler; a
// quest that completes is flagged only after its own OnComplete returns, so a Reach or Bring quest
// completed by walking into its zone stays listed until the next death or meal.
#include <string>
#include <vector>

#include "missions/Quest.h"
#include "platform/core/Event.h"
#include "platform/scene/World.h"

class BotController;
class NPCBehaviour;
class QuestControll;
class QuestGiverUi;

class TaskGiverController : public wk::Component {
 public:
  wk::Event<QuestControll*> OnCompleteQuest;
  QuestList QuestsList;
  std::vector<wk::Ref<QuestControll>> ActiveQuestsList;
  Quest CurrentQuest;
  wk::EntityRef QuestsGui;
  wk::EntityRef arrow;
  wk::TemplateRef PrfQuest;
  wk::TemplateRef PrfQuestGui;
  wk::Ref<BotController> botController;

  // The arrow's pitch over the line to its target.
  static constexpr float kArrowPitch = 60.0f;

  static TaskGiverController* Instance() { return instance_.Get(); }
  static void Describe(wk::TypeBuilder<TaskGiverController>& t);
  void Awake() override;
  void Update() override;

  void Init();
  // A random index into QuestsList (0 for an empty list). Also the authoring command "SET".
  int RandomQuest();
  void SetQuest(int ID);
  void ActivateQuest(QuestControll* q);

  // Quests completed since the scene started, for the run's report.
  int completed_count() const { return completed_count_; }

  // The counting handlers, subscribed by Init to the spawn controller's deaths and meals.
  void OnDeath(NPCBehaviour* npc);
  void OnEated(NPCBehaviour* npc);

 private:
  void QuestComplete(QuestControll* q);
  void RemoveCompleted();
  void ShowInfo(const std::string& text);
  void RandomQuestCommand() { RandomQuest(); }

  // A walk over ActiveQuestsList in a death or meal handling: the removal runs of quests completed
  // during it wait for its end, where one run removes them all.
  class Walk {
   public:
    explicit Walk(TaskGiverController& c) : c_(c) { ++c_.walking_; }
    ~Walk() {
      if (--c_.walking_ == 0) c_.RemoveCompleted();
    }
    Walk(const Walk&) = delete;
    Walk& operator=(const Walk&) = delete;

   private:
    TaskGiverController& c_;
  };

  int completed_count_ = 0;
  int walking_ = 0;
  static inline wk::StaticInstance<TaskGiverController> instance_;
};
