#include "platform/animation/AnimatorComponent.h"

#include <map>

#include "platform/animation/AnimationService.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/scene/World.h"

namespace wk {
namespace {

// Every animal of a kind plays the same controller; parse it once. Failures are kept too (as
// null), so a bad path in a template logs once and not once per copy.
std::map<std::string, std::shared_ptr<const AnimatorController>, std::less<>>& AssetCache() {
  static std::map<std::string, std::shared_ptr<const AnimatorController>, std::less<>> cache;
  return cache;
}

AnimationService* CurrentService() {
  World* w = World::TryCurrent();
  return w ? w->GetService<AnimationService>() : nullptr;
}

}  // namespace

void Animator::Describe(TypeBuilder<Animator>& t) {
  t.Field("controller", &Animator::controller)
      .Field("speed", &Animator::speed)
      .Field("update_mode", &Animator::update_mode)
      // Reached by SendMessage from screens that only hold the entity ("Play" "Flash").
      .Method("Play", &Animator::PlayMessage)
      .Method("SetTrigger", &Animator::SetTriggerMessage)
      .Method("ResetTrigger", &Animator::ResetTriggerMessage)
      .Method("Rebind", &Animator::Rebind);
}

StateHookRegistry& Animator::Hooks() {
  static StateHookRegistry registry;
  return registry;
}

std::shared_ptr<const AnimatorController> Animator::LoadController(std::string_view path) {
  auto& cache = AssetCache();
  if (auto it = cache.find(path); it != cache.end()) return it->second;
  std::string file(path);
  if (!file.ends_with(".json")) file += ".json";
  // ContentPath logs its own refusal of a path that would leave the content folder.
  const std::string full = Paths::ContentPath(file);
  std::shared_ptr<const AnimatorController> asset;
  if (!full.empty()) {
    ControllerLoadResult r = LoadControllerFile(full);
    if (r.ok())
      asset = std::move(*r);
    else
      Log::Error("Animator controller \"" + std::string(path) + "\" not loaded: " + r.error());
  }
  cache.emplace(std::string(path), asset);
  return asset;
}

void Animator::ClearControllerCache() {
  AssetCache().clear();
}

// A runtime made early (a parameter set while the entity was still asleep) is kept.
void Animator::Awake() {
  Refresh();
}

void Animator::OnEnable() {
  if (runtime_) runtime_->SetEnabled(true);
  if (AnimationService* s = CurrentService()) s->Register(this);
}

void Animator::OnDisable() {
  if (runtime_) runtime_->SetEnabled(false);
  if (AnimationService* s = CurrentService()) s->Unregister(this);
}

void Animator::Build() {
  built_ = true;
  built_for_ = controller.path;
  runtime_.reset();
  if (controller.empty()) return;  // set later by code through SetController
  std::shared_ptr<const AnimatorController> asset = LoadController(controller.path);
  if (!asset) return;
  runtime_ = std::make_unique<AnimatorRuntime>(std::move(asset), &Hooks());
  runtime_->SetUser(this);
  // The runtime keeps the asset (and with it the event names) alive; `this` outlives the runtime.
  runtime_->SetEventCallback([this](const AnimationEvent& e) { Relay(e); });
  runtime_->SetEnabled(IsActiveAndEnabled());
  runtime_->SetSpeed(speed);
  applied_speed_ = speed;
}

void Animator::Refresh() {
  if (stepping_) return;  // the runtime is on the stack; Advance comes back here when done
  if (!built_ || built_for_ != controller.path) Build();
}

void Animator::SetController(AssetRef ref) {
  controller = std::move(ref);
  Refresh();
}

void Animator::Advance(float game_dt, float real_dt) {
  if (update_period_ > 1 || skipped_ > 0) {
    skipped_game_ += game_dt;
    skipped_real_ += real_dt;
    if (++skipped_ < update_period_) return;
    game_dt = skipped_game_;
    real_dt = skipped_real_;
    skipped_ = 0;
    skipped_game_ = skipped_real_ = 0;
  }
  Refresh();
  if (!runtime_) return;
  if (speed != applied_speed_) {
    runtime_->SetSpeed(speed);
    applied_speed_ = speed;
  }
  const float dt = UsesUnscaledTime() ? real_dt : game_dt;
  stepping_ = true;
  runtime_->Update(dt);
  stepping_ = false;
  if (reapply_speed_) {
    reapply_speed_ = false;
    runtime_->SetSpeed(speed);
  }
  // Hooks may have changed the playback speed; the field reports what is in use.
  speed = applied_speed_ = runtime_->Speed();
  // A controller swapped from inside the step.
  if (built_for_ != controller.path) Build();
}

void Animator::Relay(const AnimationEvent& e) {
  MethodArg arg;
  if (!e.string_arg.empty())
    arg = std::string(e.string_arg);
  else if (e.float_arg != 0.0f)
    arg = e.float_arg;
  else if (e.int_arg != 0)
    arg = e.int_arg;
  entity().SendMessage(e.message, arg);
}

bool Animator::UsesUnscaledTime() const {
  if (update_mode == kUnscaledTime) return true;
  return runtime_ && runtime_->Controller() && runtime_->Controller()->unscaled_time;
}

bool Animator::HasParameter(std::string_view name) const {
  return runtime_ && runtime_->HasParameter(name);
}

void Animator::SetBool(std::string_view name, bool value) {
  Refresh();
  if (runtime_) runtime_->SetBool(name, value);
}

bool Animator::GetBool(std::string_view name) const {
  return runtime_ && runtime_->GetBool(name);
}

void Animator::SetFloat(std::string_view name, float value) {
  Refresh();
  if (runtime_) runtime_->SetFloat(name, value);
}

float Animator::GetFloat(std::string_view name) const {
  return runtime_ ? runtime_->GetFloat(name) : 0.0f;
}

void Animator::SetInteger(std::string_view name, int value) {
  Refresh();
  if (runtime_) runtime_->SetInteger(name, value);
}

int Animator::GetInteger(std::string_view name) const {
  return runtime_ ? runtime_->GetInteger(name) : 0;
}

void Animator::SetTrigger(std::string_view name) {
  Refresh();
  if (runtime_) runtime_->SetTrigger(name);
}

void Animator::ResetTrigger(std::string_view name) {
  Refresh();
  if (runtime_) runtime_->ResetTrigger(name);
}

bool Animator::Play(std::string_view state, int layer, float normalized_time) {
  Refresh();
  return runtime_ && runtime_->Play(state, layer, normalized_time);
}

void Animator::Rebind() {
  Refresh();
  if (!runtime_) return;
  runtime_->Reset();
  // Reset puts the playback speed back to 1, but the multiplier is the component's setting. Made
  // from inside the step, the reset only lands when the step ends, so Advance reapplies it then.
  if (stepping_)
    reapply_speed_ = true;
  else
    runtime_->SetSpeed(speed);
}

std::string_view Animator::CurrentStateName(int layer) const {
  return runtime_ ? runtime_->CurrentStateName(layer) : std::string_view();
}

uint32_t Animator::CurrentStateHash(int layer) const {
  return runtime_ ? runtime_->CurrentStateHash(layer) : 0u;
}

bool Animator::IsInState(std::string_view state, int layer) const {
  return runtime_ && runtime_->IsInState(state, layer);
}

float Animator::NormalizedTime(int layer) const {
  return runtime_ ? runtime_->NormalizedTime(layer) : 0.0f;
}

bool Animator::IsInTransition(int layer) const {
  return runtime_ && runtime_->IsInTransition(layer);
}

StateInfo Animator::CurrentStateInfo(int layer) const {
  return runtime_ ? runtime_->CurrentStateInfo(layer) : StateInfo{};
}

StateInfo Animator::NextStateInfo(int layer) const {
  return runtime_ ? runtime_->NextStateInfo(layer) : StateInfo{};
}

int Animator::LayerCount() const {
  return runtime_ ? runtime_->LayerCount() : 0;
}

int Animator::LayerIndex(std::string_view name) const {
  return runtime_ ? runtime_->LayerIndex(name) : -1;
}

float Animator::LayerWeight(int layer) const {
  return runtime_ ? runtime_->LayerWeight(layer) : 0.0f;
}

void Animator::SetLayerWeight(int layer, float weight) {
  Refresh();
  if (runtime_) runtime_->SetLayerWeight(layer, weight);
}

void Animator::set_speed(float value) {
  speed = value;
  Refresh();
  if (!runtime_) return;
  runtime_->SetSpeed(value);
  applied_speed_ = value;
}

float Animator::Speed() const {
  return runtime_ ? runtime_->Speed() : speed;
}

}  // namespace wk
