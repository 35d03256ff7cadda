#include "player/Food.h"

#include "core/MonoPull.h"
#include "hud/InGamePopup.h"

void Food::Describe(wk::TypeBuilder<Food>& t) {
  t.Field("values", &Food::values)
      .Field("obj_interractable_type", &Food::obj_interractable_type)
      .Field("type_of_food", &Food::type_of_food)
      .Field("task_key", &Food::task_key)
      .Field("enable_to_eat", &Food::enable_to_eat)
      .Method("Drink", &Food::Drink)
      .Method("Eated", &Food::Eated);
}

int Food::LastGain(StatType type) const {
  int v = 0;
  for (const StatValuePair& p : values)
    if (p.type == type) v = p.value;
  return v;
}

std::string Food::EatText() const {
  return "Health +" + std::to_string(LastGain(StatType::health)) + " \n Food +" +
         std::to_string(LastGain(StatType::hunger));
}

std::string Food::DrinkText() const {
  return "Water +" + std::to_string(LastGain(StatType::energy)) + " \n ";
}

void Food::ShowPopup(const std::string& text) {
  MonoPull* pull = MonoPull::Instance();
  wk::Entity* e = pull ? pull->Pop("Popup") : nullptr;
  InGamePopup* popup = e ? e->GetComponent<InGamePopup>() : nullptr;
  if (!popup) return;
  popup->Show(transform().position() + wk::Vec3(0, 3, 0), wk::Color(1, 1, 1, 1), text, 1.0f);
}

void Food::Eated() {
  ShowPopup(EatText());
  wk::Ref<Food> self = this;
  OnEat.Raise(this);
  // A single item leaves the world once eaten. Its listeners may have taken it already (an animal
  // goes back to its pool, a confined one is destroyed); a berry nobody listens to goes here.
  if (Food* f = self.Get())
    if (f->type_of_food == FoodType::FoodSingle && !f->entity().destroyed() &&
        f->entity().active_self())
      f->entity().SetActive(false);
}

void Food::Drink() {
  ShowPopup(DrinkText());
  OnEat.Raise(this);
}
