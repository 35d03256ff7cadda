/*
 * Counts a delay down and keeps the sphere trigger disabled while it runs; apart from that, drops
 * the remembered references once a tagged entity leaves the trigger.
 */
#include "allies/neutralToAlly.h"

#include "platform/core/Time.h"
#include "platform/physics/Collider.h"

void neutralToAlly::Describe(wk::TypeBuilder<neutralToAlly>& t) {
  t.Field("herd_sprite", &neutralToAlly::herd_sprite)
      .Field("baby_sprite", &neutralToAlly::baby_sprite)
      .Field("btnGetAlly", &neutralToAlly::btnGetAlly)
      .Field("ally", &neutralToAlly::ally)
      .Field("allyLover", &neutralToAlly::allyLover)
      .Field("misObj", &neutralToAlly::misObj)
      .Field("hChild", &neutralToAlly::hChild)
      .Field("textLvl", &neutralToAlly::textLvl)
      .Field("timer", &neutralToAlly::timer)
      .Field("parent", &neutralToAlly::parent)
      .Field("box", &neutralToAlly::box)
      .Method("GetOverHere", &neutralToAlly::GetOverHere);
}

void neutralToAlly::Update() {
  // Read before the subtraction, so the frame in which the time runs out still counts as waiting:
  // a timer of 0.01 in a 0.02 s frame ends at -0.01, and the sphere comes on in the next Update.
  const bool waiting = timer > 0;
  if (waiting) timer -= wk::Time::Delta();
  if (wk::SphereCollider* s = GetComponent<wk::SphereCollider>())
    if (s->enabled() == waiting) s->set_enabled(!waiting);
}

void neutralToAlly::OnTriggerExit(wk::Collider& other) {
  const wk::Entity& e = other.entity();
  if (!e.CompareTag("neutral") && !e.CompareTag("ally") && !e.CompareTag("misGiver")) return;
  misObj = nullptr;
  ally = nullptr;
  allyLover = nullptr;
  if (wk::Entity* b = btnGetAlly.Get()) b->SetActive(false);
}
