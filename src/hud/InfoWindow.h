#pragma once
// A marker on information panels; it has no behaviour of its own.
#include "platform/scene/Component.h"

class InfoWindow : public wk::Component {};
