#pragma once
// The range of an enum stored in scene files by number. Declare it next to the enum,
//   constexpr wk::EnumRange EnumRangeOf(FoodType) { return {0, 3}; }
// (found by argument-dependent lookup), so a file holding a number outside it fails to load with
// an error instead of giving the game a value no switch handles.
namespace wk {

struct EnumRange {
  int first;
  int last;
};

}  // namespace wk
