#pragma once

#include <BulletCollision/CollisionDispatch/btActivatingCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/NarrowPhaseCollision/btPersistentManifold.h>

namespace wk::detail {

// A pair test of our own that writes its points into the manifold the dispatcher hands it, or,
// handed none (the children of a compound), into one of its own that goes with it.
class ManifoldAlgorithm : public btActivatingCollisionAlgorithm {
 public:
  ManifoldAlgorithm(btPersistentManifold* shared, const btCollisionAlgorithmConstructionInfo& ci,
                    const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1)
      : btActivatingCollisionAlgorithm(ci, body0, body1), manifold_(shared) {
    if (!manifold_) {
      manifold_ =
          m_dispatcher->getNewManifold(body0->getCollisionObject(), body1->getCollisionObject());
      own_manifold_ = true;
    }
  }
  ~ManifoldAlgorithm() override {
    if (own_manifold_ && manifold_) m_dispatcher->releaseManifold(manifold_);
  }

  btScalar calculateTimeOfImpact(btCollisionObject*, btCollisionObject*, const btDispatcherInfo&,
                                 btManifoldResult*) override {
    return 1;
  }

  void getAllContactManifolds(btManifoldArray& out) override {
    if (manifold_ && own_manifold_) out.push_back(manifold_);
  }

 protected:
  btPersistentManifold* manifold_ = nullptr;
  bool own_manifold_ = false;
};

}  // namespace wk::detail
