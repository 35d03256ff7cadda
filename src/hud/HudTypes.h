#pragma once
// The HUD's component types.
#include "platform/scene/Reflect.h"

void RegisterHudTypes(wk::TypeRegistry& r);
