#pragma once
// Scene and template files.
//
// A scene file:
//   { "settings": { ... },                      free-form, read by the services
//     "entities": [ ENTITY, ... ] }
// A template file holds one tree:
//   { "entity": ENTITY }
// ENTITY:
//   { "name": "Player", "tag": "Player", "layer": 8, "active": true,
//     "position": [x, y, z], "rotation": [x, y, z] (Euler degrees) or [x, y, z, w],
//     "scale": [x, y, z],
//     "template": "animals/Wolf",               optional: starts as a copy of that template;
//                                               the keys given here apply on top of it
//     "components": [ { "type": "PlayerController", "enabled": true, "max_hp": 100, ... } ],
//     "children": [ ENTITY, ... ] }
// References to entities are paths from the top of the file: "Player/Head", with "Name[1]" for
// the second of two same-named siblings. A component reference is the path of its entity.
//
// Loading never half-loads: the first error stops it, and the error names the file, the entity
// path, the component and the field.
#include <memory>
#include <string>
#include <string_view>

#include "platform/scene/World.h"

namespace wk {

struct SceneLoad {
  std::unique_ptr<Scene> scene;  // null on failure
  std::string error;
};
struct TemplateLoad {
  std::unique_ptr<Entity> entity;  // null on failure
  std::string error;
};

SceneLoad LoadSceneFile(const std::string& path, const std::string& scene_name);
SceneLoad LoadSceneJson(std::string_view text, const std::string& file_label,
                        const std::string& scene_name);
TemplateLoad LoadTemplateFile(const std::string& path);
TemplateLoad LoadTemplateJson(std::string_view text, const std::string& file_label);

// Writing (authoring and round-trip tests).
Json SaveSceneJson(const Scene& scene);
Json SaveEntityJson(const Entity& root);
// Writes `json` to `path` atomically (temporary file, then rename). False with a logged error.
bool WriteJsonFile(const std::string& path, const Json& json);

// A detached deep copy: entity tree, components and their fields, references inside the tree
// remapped into the copy. Not in any scene, not awake.
std::unique_ptr<Entity> CloneTree(const Entity& original);

}  // namespace wk
