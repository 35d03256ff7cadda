/*
 * Makes the mission components known to the type registry under their string names, and adds a
 * "mission" field to the report. The field's callback looks up the controller, the task and the
 * timer anew each time it runs, so it holds no pointer into a scene that may be gone.
 */
#include "missions/MissionsTypes.h"

#include "missions/DestroyIfLevelDoesntMatch.h"
#include "missions/LayerFinder.h"
#include "missions/MissionBox.h"
#include "missions/MissionPoints.h"
#include "missions/SetObjActiveOnLevel.h"
#include "missions/TaskAuxScript.h"
#include "missions/TaskController.h"
#include "missions/Timer.h"
#include "platform/app/Report.h"
#include "platform/scene/Component.h"

void RegisterMissionsTypes(wk::TypeRegistry& r) {
  r.Add<MissionBox>("MissionBox");
  r.Add<TaskController>("TaskController");
  r.Add<TaskAuxScript>("TaskAuxScript");
  r.Add<Timer>("Timer");
  r.Add<SetObjActiveOnLevel>("SetObjActiveOnLevel");
  r.Add<DestroyIfLevelDoesntMatch>("DestroyIfLevelDoesntMatch");
  r.Add<MissionPoints>("MissionPoints");
  r.Add<LayerFinder>("LayerFinder");
}

void InstallMissions() {
  wk::Report::Add("mission", [] {
    nlohmann::json j;
    TaskController* tc = TaskController::Instance();
    // Without a mission controller the whole field is null, not an object of empty values.
    if (!tc) return nlohmann::json(nullptr);
    const Task& t = tc->Current_task();
    j["index"] = tc->current_index;
    j["kind"] = TaskActionName(t.action_req);
    j["key"] = t.Key();
    j["remaining"] = t.TotalReq();
    j["total"] = tc->total_req;
    j["completed"] = tc->completed;
    Timer* timer = nullptr;
    // The loop does not stop at a match: with several active timers the last one found is
    // reported. With none, timer_left is null, which keeps "no timer" apart from 0 left.
    if (wk::World* w = wk::World::TryCurrent())
      for (Timer* c : w->FindObjectsOfType<Timer>(true))
        if (c->timerActive) timer = c;
    j["timer_left"] = timer ? nlohmann::json(timer->residualTime) : nlohmann::json(nullptr);
    return j;
  });
}
