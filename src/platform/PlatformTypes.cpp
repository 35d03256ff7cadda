/*
 * Enters the engine's component classes into the shared TypeRegistry, each under a text name.
 * Order matters in two ways: scene tools show the types as listed, and Collider has to come before
 * the kinds that inherit its fields. A new engine component needs a line here, and a new collider
 * kind one below the base.
 */
#include "platform/PlatformTypes.h"

#include "platform/animation/AnimatorComponent.h"
#include "platform/audio/AudioSource.h"
#include "platform/graphics/Camera.h"
#include "platform/graphics/Environment.h"
#include "platform/graphics/Light.h"
#include "platform/graphics/ParticleSystem.h"
#include "platform/graphics/Shape.h"
#include "platform/input/Input.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/Component.h"
#include "platform/ui/Ui.h"

namespace wk {

// The one list of engine component types, in the order scene tools show them.
void RegisterPlatformTypes() {
  [[maybe_unused]] TypeRegistry& r = TypeRegistry::Get();
  // The text name is separate from the C++ class name: renaming the class alone leaves the
  // registered name as it was.
  r.Add<Camera>("Camera");
  r.Add<ParticleSystem>("ParticleSystem");
  r.Add<Shape>("Shape");
  r.Add<Environment>("Environment");
  r.Add<Light>("Light");
  r.Add<RectTransform>("RectTransform");
  r.Add<Canvas>("Canvas");
  r.Add<Graphic>("Graphic");
  r.Add<Text>("Text");
  r.Add<Image>("Image");
  r.Add<Button>("Button");
  r.Add<Slider>("Slider");
  r.Add<GridLayoutGroup>("GridLayoutGroup");
  r.Add<EventSystem>("EventSystem");
  r.Add<TextMesh>("TextMesh");
  r.Add<Joystick>("Joystick");
  r.Add<Animator>("Animator");
  r.Add<AudioSource>("AudioSource");
  r.Add<AudioListener>("AudioListener");
  r.Add<Rigidbody>("Rigidbody");
  r.Add<Collider>("Collider");  // the base first: the kinds below inherit its fields
  r.Add<BoxCollider>("BoxCollider");
  r.Add<SphereCollider>("SphereCollider");
  r.Add<CapsuleCollider>("CapsuleCollider");
  r.Add<TerrainCollider>("TerrainCollider");
  r.Add<MeshCollider>("MeshCollider");
}

}  // namespace wk
