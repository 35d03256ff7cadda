#pragma once
// The on-screen user interface in one include: rect transforms laid out on canvases, graphics
// (texts, images), buttons, sliders and grid layouts, texts in the world, and the UI service.
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/GridLayoutGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "platform/ui/TextMesh.h"
#include "platform/ui/UiService.h"
