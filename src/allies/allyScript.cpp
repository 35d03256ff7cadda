/*
 * Collision and trigger reactions of a scene ally; the stay callback fills `enemy` and the exit
 * callback empties it.
 */
#include "allies/allyScript.h"

#include "platform/physics/Collider.h"

void allyScript::Describe(wk::TypeBuilder<allyScript>& t) {
  t.Field("isAlly", &allyScript::isAlly).Field("enemy", &allyScript::enemy);
}

void allyScript::OnCollisionEnter(const wk::Collision& c) {
  if (!c.entity || !c.entity->CompareTag("ally")) return;
  if (wk::Rigidbody* rb = GetComponent<wk::Rigidbody>()) rb->AddForce(-c.impulse);
}

void allyScript::OnTriggerStay(wk::Collider& other) {
  if (!other.entity().CompareTag("Animal")) return;
  if (isAlly && !enemy) enemy = &other.entity();
}

void allyScript::OnTriggerExit(wk::Collider& other) {
  // `enemy` is cleared whichever "Animal" leaves; one still inside is taken up by its next stay
  // event.
  if (other.entity().CompareTag("Animal") && isAlly) enemy = nullptr;
}
