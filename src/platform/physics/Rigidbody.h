#pragma once
// A body the physics world moves: gravity, collisions, forces, impulses; or, when kinematic, one
// that code moves and that pushes dynamic bodies without being pushed.
//
// The entity's transform is the body's pose. Each physics step first takes the transform over
// when code has moved it since the last step (a teleport: a dynamic body keeps its velocity), then
// steps, then writes the new pose of every awake dynamic body back to the transform.
// Field changes (is_kinematic, use_gravity, mass, drag, freeze_rotation_*) are applied at the
// next physics step; the setters apply at once, so set_is_kinematic(false) followed by
// set_velocity() keeps that velocity. Velocities, forces and impulses only act while the body is
// live (its component enabled and its entity active); switching it off forgets its motion.
#include "platform/scene/Component.h"

namespace wk {

class PhysicsService;
namespace detail {
struct BodyLink;
class PhysicsWorld;
}  // namespace detail

class Rigidbody : public Component {
 public:
  float mass = 1.0f;
  bool is_kinematic = false;
  bool use_gravity = true;
  float drag = 0.0f;  // linear damping: the speed falls by about drag × speed per second
  float angular_drag = 0.05f;
  bool freeze_rotation_x = false;  // world axes
  bool freeze_rotation_y = false;
  bool freeze_rotation_z = false;

  static void Describe(TypeBuilder<Rigidbody>& t);

  Vec3 velocity() const;
  void set_velocity(const Vec3& v);
  Vec3 angular_velocity() const;  // radians per second about world axes
  void set_angular_velocity(const Vec3& w);
  // A force in newtons acting through the next physics step (gravity is added by the world).
  void AddForce(const Vec3& force);
  // An instantaneous change of momentum: velocity += impulse / mass.
  void AddImpulse(const Vec3& impulse);
  // Kinematic bodies: reach this pose by the end of the next step, moving through the space in
  // between (so they push dynamic bodies on the way). On a dynamic body it is a teleport.
  void MovePosition(const Vec3& position);
  void MoveRotation(const Quat& rotation);
  void Sleep();
  void WakeUp();
  bool IsSleeping() const;
  void set_is_kinematic(bool kinematic);
  void set_use_gravity(bool on);

  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class PhysicsService;
  friend class detail::PhysicsWorld;
  detail::BodyLink* link_ = nullptr;
  PhysicsService* service_ = nullptr;
};

}  // namespace wk
