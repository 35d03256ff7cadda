#pragma once
// The scene's object pool. Every direct child of the pool entity is one key group named by its
// key: child 0 is the key's template, later children are pre-made copies. Popups and animals are
// switched on and off from here instead of being created and destroyed in play.
#include <map>
#include <string>
#include <vector>

#include "platform/scene/Component.h"

struct PullNode {
  wk::EntityRef obj;
  bool active = false;

  static void Describe(wk::RecordBuilder<PullNode>& r) {
    r.Field("obj", &PullNode::obj).Field("active", &PullNode::active);
  }
};

class MonoPull : public wk::Component {
 public:
  // The pool in use: set by Init only.
  static MonoPull* Instance() { return instance_.Get(); }

  std::map<std::string, std::vector<PullNode>> hash;
  std::map<std::string, wk::EntityRef> aux;
  std::string key;
  wk::EntityRef Here;

  static void Describe(wk::TypeBuilder<MonoPull>& t);

  void Init();
  // A free copy of `key`, switched on; null (with a logged line) for an unknown key.
  wk::Entity* Pop(const std::string& key);
  void Return(wk::Entity* entity, const std::string& key);
  void Return(wk::Entity* entity);
  wk::Entity* Get(const std::string& key);
  void InitForEditor();
  void PrintHash();
  // The text PrintHash logs.
  std::string HashText() const;

  // Authoring commands.
  void InstatuateHere();
  void SetHealthHungred();

  static void ClearInstance() { instance_ = nullptr; }

 private:
  PullNode& Extend(const std::string& key);
  void BuildAux();
  static inline wk::Ref<MonoPull> instance_;
};
