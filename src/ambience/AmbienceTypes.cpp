/*
 * Adds four ambience components to the type registry, each under a string equal to its class name.
 */
#include "ambience/AmbienceTypes.h"

#include "ambience/LightsBlink.h"
#include "ambience/MyRotation.h"
#include "ambience/Rotate.h"
#include "ambience/SetDayTime.h"
#include "platform/scene/Component.h"

void RegisterAmbienceTypes(wk::TypeRegistry& r) {
  r.Add<LightsBlink>("LightsBlink");
  r.Add<SetDayTime>("SetDayTime");
  r.Add<Rotate>("Rotate");
  r.Add<MyRotation>("MyRotation");
}
