#pragma once
// The services' component types (ads, links, the cross-promotion banner) and their report fields.
#include "platform/scene/Reflect.h"

void RegisterServicesTypes(wk::TypeRegistry& r);
// The headless report's "ads" and "banner" fields.
void InstallServices();
