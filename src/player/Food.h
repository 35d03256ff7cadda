#pragma once
// Something the player can eat or drink: a berry bush, a carcass, a pond. Animals derive from it
// (they report Enemy while alive). Eating a Single item raises OnEat, then the item leaves the
// world (switched off) unless its subscribers took it away already.
#include <string>
#include <vector>

#include "platform/core/Event.h"
#include "platform/scene/Component.h"
#include "player/FoodType.h"
#include "player/IInterractable.h"
#include "player/StatValuePair.h"

class Food : public wk::Component, public IInterractable {
 public:
  wk::Event<Food*> OnEat;
  std::vector<StatValuePair> values;
  InterractableType obj_interractable_type = InterractableType::Food;
  FoodType type_of_food = FoodType::FoodSingle;
  std::vector<std::string> task_key;
  bool enable_to_eat = true;

  static void Describe(wk::TypeBuilder<Food>& t);

  FoodType TypeOfFood() const { return type_of_food; }

  virtual void Drink();
  virtual void Eated();
  InterractableType interractale_type() const override { return obj_interractable_type; }
  wk::Component* GetMB() override { return this; }

  // The value of the last pair naming `type` (0 when none): what the popup reports.
  int LastGain(StatType type) const;
  std::string EatText() const;
  std::string DrinkText() const;

 private:
  void ShowPopup(const std::string& text);
};
