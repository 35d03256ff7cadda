#pragma once
// A marker on the lose screen the scene may hold; it has no behaviour of its own (a mission whose
// time runs out ends through the player's death, and so on the death screen).
#include "platform/scene/Component.h"

class LooseScrin : public wk::Component {};
