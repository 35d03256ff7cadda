#pragma once
// A searcher that passes on animals only: colliders tagged "Enemy".
#include "player/InterractableSercher.h"

class EnemiesInterractibleSercher : public InterractableSercher {
 public:
  static void Describe(wk::TypeBuilder<EnemiesInterractibleSercher>& t);

 protected:
  bool Accepts(const wk::Entity& other) const override;
};
