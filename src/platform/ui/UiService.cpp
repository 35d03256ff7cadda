/*
 * Queues UI events, runs them at one point of the frame and keeps the lists of canvases and text
 * meshes. The Queue calls only append; BeginFrame lifts a dead cover, runs the queued events in
 * order, then clicks buttons by shortcut key. Shortcuts are looked up in the hit list, so
 * EnsureLayout comes first, and EndFrame marks that layout stale. SceneUnloading empties the
 * captures, the queue and the layout's lists.
 */
#include "platform/ui/UiService.h"

#include <algorithm>

#include "platform/core/Log.h"
#include "platform/core/Strings.h"
#include "platform/ui/UiServiceImpl.h"

namespace wk {

UiService::UiService() : impl_(std::make_unique<Impl>()) {}
UiService::~UiService() = default;

UiService* UiService::Get() {
  World* w = World::TryCurrent();
  return w ? w->GetService<UiService>() : nullptr;
}

void UiService::SetScreenSize(float w, float h) {
  // Written as a negation so that NaN is refused too; the old size stays.
  if (!(w > 0) || !(h > 0)) {
    Log::Error("UiService: ignoring a screen size that is not positive");
    return;
  }
  screen_ = {w, h};
}

void UiService::AddCanvas(Canvas* c) {
  for (const auto& r : impl_->canvases)
    if (r.Get() == c) return;
  impl_->canvases.emplace_back(c);
}

void UiService::RemoveCanvas(Canvas* c) {
  std::erase_if(impl_->canvases, [c](const Ref<Canvas>& r) { return !r || r.Get() == c; });
}

void UiService::AddTextMesh(TextMesh* t) {
  for (const auto& r : impl_->text_meshes)
    if (r.Get() == t) return;
  impl_->text_meshes.emplace_back(t);
}

void UiService::RemoveTextMesh(TextMesh* t) {
  std::erase_if(impl_->text_meshes, [t](const Ref<TextMesh>& r) { return !r || r.Get() == t; });
}

void UiService::QueuePointerDown(Vec2 px, int pointer_id) {
  impl_->queue.push_back({Impl::Queued::Kind::Down, px, pointer_id, {}, {}});
}
void UiService::QueuePointerMove(Vec2 px, int pointer_id) {
  impl_->queue.push_back({Impl::Queued::Kind::Move, px, pointer_id, {}, {}});
}
void UiService::QueuePointerUp(Vec2 px, int pointer_id) {
  impl_->queue.push_back({Impl::Queued::Kind::Up, px, pointer_id, {}, {}});
}
void UiService::QueueCancelPointers() {
  impl_->queue.push_back({Impl::Queued::Kind::CancelAll, {0, 0}, 0, {}, {}});
}
void UiService::QueueClick(std::string path, std::function<void(bool)> done) {
  impl_->queue.push_back({Impl::Queued::Kind::Click, {0, 0}, 0, std::move(path), std::move(done)});
}

void UiService::SetCover(Entity* root) {
  // The cover is in place before the cancel, since cancelling can raise slider handlers and these
  // must already find the rest of the UI blocked.
  impl_->cover = root;
  impl_->covered = root != nullptr;
  Input::SetCovered(root != nullptr);
  if (root) CancelPointers();
}

Entity* UiService::cover() const {
  return impl_->cover.Get();
}

void UiService::BeginFrame() {
  // `covered` stays true when the entity dies, which blocks all UI; lifting it first lets this
  // frame's queued presses through.
  if (impl_->covered && !impl_->cover) SetCover(nullptr);
  // Events queued by the handlers themselves wait for the next frame.
  impl_->dispatching.swap(impl_->queue);
  // SceneUnloading clears `queue` but not this list, so a handler that sets it off leaves the loop
  // valid and the rest of the batch still runs.
  for (Impl::Queued& q : impl_->dispatching) {
    switch (q.kind) {
      case Impl::Queued::Kind::Down:
        PointerDown(q.px, q.pointer_id);
        break;
      case Impl::Queued::Kind::Move:
        PointerMove(q.px, q.pointer_id);
        break;
      case Impl::Queued::Kind::Up:
        PointerUp(q.px, q.pointer_id);
        break;
      case Impl::Queued::Kind::CancelAll:
        CancelPointers();
        break;
      case Impl::Queued::Kind::Click: {
        const bool clicked = ClickButton(q.path);
        if (q.done) q.done(clicked);
        break;
      }
    }
  }
  // Must be empty before the next swap, or these events would go back into `queue` and run again.
  impl_->dispatching.clear();
  if (!Input::AnyKeyDown()) return;
  EnsureLayout();
  // A shortcut key clicks the topmost interactable button that shows it, once per key per frame.
  impl_->shortcut_keys_seen.clear();
  for (size_t i = impl_->hits.size(); i-- > 0;) {
    const Impl::Hit& h = impl_->hits[i];
    if (h.kind != Impl::HitKind::Button) continue;
    auto* b = static_cast<Button*>(h.c.Get());
    // Buttons that cannot take the key are skipped before it is noted as seen, so a usable one
    // lower down still gets it.
    if (!b || b->shortcut.empty() || !b->IsInteractable() || !impl_->Reachable(b)) continue;
    const Key k = Input::KeyFromName(b->shortcut);
    if (k == Key::None || !Input::GetKeyDown(k)) continue;
    if (std::find(impl_->shortcut_keys_seen.begin(), impl_->shortcut_keys_seen.end(), k) !=
        impl_->shortcut_keys_seen.end())
      continue;
    impl_->shortcut_keys_seen.push_back(k);
    b->Click();
  }
}

void UiService::EndFrame() {
  impl_->laid_out = false;
}

void UiService::SceneUnloading(Scene&) {
  // The scene's components are about to go: drop every capture quietly, no game code runs here.
  for (const Impl::Capture& cap : impl_->captures) {
    Component* c = cap.c.Get();
    if (!c) continue;
    // A captured slider is simply dropped: a normal release would raise onPointerUp, which is game
    // code.
    if (cap.kind == Impl::HitKind::Button) static_cast<Button*>(c)->pressed = false;
    if (cap.kind == Impl::HitKind::Joystick) static_cast<Joystick*>(c)->ResetStick();
  }
  impl_->captures.clear();
  impl_->queue.clear();
  impl_->draw.clear();
  impl_->draw_handles.clear();
  impl_->hits.clear();
  impl_->laid_out = false;
}

// Compares names, not keys, and ignores the cover. The topmost interactable match wins; failing
// that, the topmost active one, so the caller may get a button that is not interactable.
Button* UiService::FindButtonByShortcut(std::string_view key) {
  if (key.empty()) return nullptr;
  EnsureLayout();
  Button* fallback = nullptr;
  for (size_t i = impl_->hits.size(); i-- > 0;) {
    const Impl::Hit& h = impl_->hits[i];
    if (h.kind != Impl::HitKind::Button) continue;
    auto* b = static_cast<Button*>(h.c.Get());
    if (!b || !b->IsActiveAndEnabled() || !EqualsIgnoreCase(b->shortcut, key)) continue;
    if (b->IsInteractable()) return b;
    if (!fallback) fallback = b;
  }
  return fallback;
}

// No hit test takes place: a button hidden under other UI still clicks, but one outside the cover
// does not. Only the entity's own button counts, not one on a parent.
bool UiService::ClickButton(std::string_view entity_path_or_name) {
  World* w = World::TryCurrent();
  Entity* e = w ? w->Find(entity_path_or_name) : nullptr;
  if (!e) return false;
  Button* b = ui_detail::PartsOf(*e).button;
  if (!b || !b->IsInteractable() || !impl_->Reachable(b)) return false;
  b->pressed = true;
  b->pressed = false;
  return b->Click();
}

}  // namespace wk
