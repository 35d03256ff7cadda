#pragma once
// Writing scene and template files the way people author them.
//
// SaveSceneJson / SaveEntityJson write a scene or a tree from scratch: an entity made from a
// template keeps its "template" link (with what differs from the template on top), a component
// writes only the fields that differ from its type's defaults, floats are the shortest text that
// reads back to the same float.
//
// AuthoredScene is for tools that change a file someone wrote: it keeps the file's text and, when
// asked for the new text, changes only what changed since loading, in the file's own forms (its
// layout and key order, "#rrggbb" colours, Euler angles), so the diff of a change is that change
// alone, and a command that changed nothing gives back the very same bytes.
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/scene/SceneFile.h"

namespace wk {

class AuthoredScene {
 public:
  // Loads `text` (the bytes of the file `label`) as the scene `scene_name`. Null with `error`.
  static std::unique_ptr<AuthoredScene> Load(std::string text, const std::string& label,
                                             const std::string& scene_name, std::string& error);
  ~AuthoredScene();

  Scene& scene() { return *scene_; }
  const std::string& original_text() const { return text_; }

  // The file's text with the changes made to the scene since Load. False with `error` when a change
  // cannot be written in this format (a changed part of a template copy: change the template).
  bool Render(std::string& out, std::string& error) const;

 private:
  AuthoredScene() = default;

  std::string text_;
  std::string label_;
  std::unique_ptr<Scene> scene_;
  SceneOrigins origins_;
  // What every entity and component wrote right after loading, to tell what a command changed.
  std::unordered_map<const Entity*, Json> entity_before_;
  std::unordered_map<const Component*, Json> component_before_;
};

}  // namespace wk
