/*
 * Forwards a component's motion requests to its Bullet body through link_. While link_ is null,
 * reads give zero and velocity or force calls do nothing. Enabling registers the component with
 * the physics service and disabling takes it out again. A kinematic link ignores velocities,
 * forces and impulses, and keeps pose moves as targets instead of writing the transform.
 */
#include "platform/physics/Rigidbody.h"

#include "platform/physics/PhysicsInternal.h"
#include "platform/physics/PhysicsService.h"

namespace wk {

using detail::FromBt;
using detail::ToBt;

void Rigidbody::Describe(TypeBuilder<Rigidbody>& t) {
  t.Field("mass", &Rigidbody::mass)
      .Field("is_kinematic", &Rigidbody::is_kinematic)
      .Field("use_gravity", &Rigidbody::use_gravity)
      .Field("drag", &Rigidbody::drag)
      .Field("angular_drag", &Rigidbody::angular_drag)
      .Field("freeze_rotation_x", &Rigidbody::freeze_rotation_x)
      .Field("freeze_rotation_y", &Rigidbody::freeze_rotation_y)
      .Field("freeze_rotation_z", &Rigidbody::freeze_rotation_z)
      .Method("Sleep", &Rigidbody::Sleep)
      .Method("WakeUp", &Rigidbody::WakeUp);
}

Vec3 Rigidbody::velocity() const {
  return link_ ? FromBt(link_->rb->getLinearVelocity()) : Vec3(0);
}

void Rigidbody::set_velocity(const Vec3& v) {
  if (!link_ || link_->kinematic) return;
  link_->rb->setLinearVelocity(ToBt(detail::Finite(v)));
  // Bullet does not wake a sleeping body when its velocity is set, so without this the new
  // velocity would have no effect until something else woke it.
  link_->rb->activate(true);
}

Vec3 Rigidbody::angular_velocity() const {
  return link_ ? FromBt(link_->rb->getAngularVelocity()) : Vec3(0);
}

void Rigidbody::set_angular_velocity(const Vec3& w) {
  // The product below is per component: with an angular factor of (1, 0, 1), a request of (2, 3,
  // 4) becomes (2, 0, 4).
  if (!link_ || link_->kinematic) return;
  // Frozen axes stay frozen whoever turns the body.
  link_->rb->setAngularVelocity(ToBt(detail::Finite(w)) * link_->rb->getAngularFactor());
  link_->rb->activate(true);
}

void Rigidbody::AddForce(const Vec3& force) {
  if (!link_ || link_->kinematic) return;
  link_->rb->applyCentralForce(ToBt(detail::Finite(force)));
  link_->rb->activate(true);
}

void Rigidbody::AddImpulse(const Vec3& impulse) {
  if (!link_ || link_->kinematic) return;
  link_->rb->applyCentralImpulse(ToBt(detail::Finite(impulse)));
  link_->rb->activate(true);
}

void Rigidbody::MovePosition(const Vec3& position) {
  // The test reads the link's own flag, not the is_kinematic field, which may have been changed
  // without being applied yet. A later call before the target is used replaces the earlier one.
  if (link_ && link_->kinematic) {
    link_->move_position = true;
    link_->target_position = position;
    return;
  }
  transform().set_position(position);
}

void Rigidbody::MoveRotation(const Quat& rotation) {
  if (link_ && link_->kinematic) {
    // Position and rotation have separate flags, so a caller can set one target without giving the
    // other.
    link_->move_rotation = true;
    link_->target_rotation = glm::normalize(rotation);
    return;
  }
  transform().set_rotation(rotation);
}

void Rigidbody::Sleep() {
  if (!link_ || link_->kinematic) return;
  // Both velocities are cleared before the state changes, so a body woken later starts from rest
  // instead of resuming its old motion.
  link_->rb->setLinearVelocity(btVector3(0, 0, 0));
  link_->rb->setAngularVelocity(btVector3(0, 0, 0));
  link_->rb->setActivationState(ISLAND_SLEEPING);
}

void Rigidbody::WakeUp() {
  if (link_ && !link_->kinematic) link_->rb->activate(true);
}

bool Rigidbody::IsSleeping() const {
  return link_ && link_->rb->getActivationState() == ISLAND_SLEEPING;
}

void Rigidbody::set_is_kinematic(bool kinematic) {
  // The field is stored even without a service, so a disabled component keeps the choice.
  is_kinematic = kinematic;
  if (service_) service_->ApplyBodySettings(*this);
}

void Rigidbody::set_use_gravity(bool on) {
  use_gravity = on;
  if (service_) service_->ApplyBodySettings(*this);
}

void Rigidbody::OnEnable() {
  if (PhysicsService* s = PhysicsService::Get()) {
    service_ = s;
    s->Register(*this);
  }
}

void Rigidbody::OnDisable() {
  if (PhysicsService* s = service_) {
    // Cleared before Unregister, so a setter called from within it no longer reaches the service,
    // and a second OnDisable does nothing.
    service_ = nullptr;
    s->Unregister(*this);
  }
}

}  // namespace wk
