#include "missions/MissionsTypes.h"

#include "missions/MissionBox.h"
#include "missions/TaskController.h"
#include "platform/scene/Component.h"

void RegisterMissionsTypes(wk::TypeRegistry& r) {
  r.Add<MissionBox>("MissionBox");
  r.Add<TaskController>("TaskController");
}

void InstallMissions() {}
