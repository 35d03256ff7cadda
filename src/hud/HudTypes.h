#pragma once
// The HUD's component types.
#include "platform/scene/Reflect.h"

void RegisterHudTypes(wk::TypeRegistry& r);
// The HUD's fields of the headless report.
void InstallHud();
