#include "hud/InfoWindow.h"
