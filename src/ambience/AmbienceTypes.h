#pragma once
// The ambience's component types: flickering lights, the day or night look, rotating props.
#include "platform/scene/Reflect.h"

void RegisterAmbienceTypes(wk::TypeRegistry& r);
