#pragma once
// An authoring aid: lists the paths of every entity on a named layer ("Find").
#include <map>
#include <string>
#include <vector>

#include "platform/scene/Component.h"

class LayerFinder : public wk::Component {
 public:
  std::string NeedLayer;
  std::map<std::string, std::vector<std::string>> ObjOnLayer;

  static void Describe(wk::TypeBuilder<LayerFinder>& t);
  void Find();
};
