/*
 * Overrides only the filter that the base class consults before raising either event.
 */
#include "player/EnemiesInterractibleSercher.h"

void EnemiesInterractibleSercher::Describe(wk::TypeBuilder<EnemiesInterractibleSercher>& t) {
  t.Inherit<InterractableSercher>();
}

bool EnemiesInterractibleSercher::Accepts(const wk::Entity& other) const {
  return other.CompareTag("Enemy");
}
