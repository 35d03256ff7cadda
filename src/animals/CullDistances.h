#pragma once
// Per-layer drawing distances of the camera on this entity, set before its first frame: small
// decor vanishes near, landmarks stay far. 0 is the camera's far clip.
#include <vector>

#include "platform/scene/Component.h"

class CullDistances : public wk::Component {
 public:
  std::vector<float> distances;

  static void Describe(wk::TypeBuilder<CullDistances>& t);
  void Start() override;
};
