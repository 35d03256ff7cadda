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
//     "overrides": { "Camera/Camera.far_clip": 400, "Shape[2].color": "#ffffff", ... },
//                                               with a template: fields of the template's parts,
//                                               "<child path>/<Component>.<field>" (no child
//                                               path for the copy itself; "Type[n]" the n-th
//                                               component of a type); references in the values
//                                               are paths of this file
//     "components": [ { "type": "PlayerController", "enabled": true, "max_hp": 100, ... } ],
//     "children": [ ENTITY, ... ] }
// References to entities are paths from the top of the file: "Player/Head", with "Name[1]" for
// the second of two same-named siblings. A component reference is the path of its entity. A
// template's references stay inside it; a scene refers into a template copy as into any entity
// ("World/Player/Camera"), and reaches out of one through "overrides".
//
// Loading never half-loads: the first error stops it, and the error names the file, the entity
// path, the component and the field.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "platform/core/Errors.h"
#include "platform/core/FileRead.h"
#include "platform/core/FileWrite.h"
#include "platform/core/JsonShape.h"
#include "platform/scene/World.h"

namespace wk {

// Limits of scene and template files, generous for generated worlds of many thousand entities.
// Nesting counts JSON levels: an entity's child is two levels below it (its list, its object).
inline constexpr size_t kMaxSceneFileBytes = size_t(64) << 20;
inline constexpr size_t kMaxTemplateFileBytes = size_t(16) << 20;
inline constexpr JsonLimits kSceneJsonLimits{256, size_t(1) << 20};

// A loaded scene (not live yet) or a template's tree; on failure the error names the file, the
// entity path, the component and the field.
using SceneLoad = Result<std::unique_ptr<Scene>>;
using TemplateLoad = Result<std::unique_ptr<Entity>>;

SceneLoad LoadSceneFile(const std::string& path, const std::string& scene_name);
SceneLoad LoadSceneJson(std::string_view text, const std::string& file_label,
                        const std::string& scene_name);
// The same, noting where in the file each entity and component came from (for writing it back).
SceneLoad LoadSceneJson(std::string_view text, const std::string& file_label,
                        const std::string& scene_name, SceneOrigins* origins);
// The bytes of a scene file, with the checks of LoadSceneFile (regular file, size cap).
FileText ReadSceneText(const std::string& path);
TemplateLoad LoadTemplateFile(const std::string& path);
TemplateLoad LoadTemplateJson(std::string_view text, const std::string& file_label);

// Writing from scratch (SceneWriter.cpp): template links kept, only fields that differ from the
// defaults or the template, shortest floats. Editing an authored file: AuthoredScene.
Json SaveSceneJson(const Scene& scene);
Json SaveEntityJson(const Entity& root);
// Writes `json` to `path` as an editor saves (ReplaceFileSafely). False with a logged error.
bool WriteJsonFile(const std::string& path, const Json& json);

// A detached deep copy: entity tree, components and their fields, references inside the tree
// remapped into the copy. Not in any scene, not awake.
std::unique_ptr<Entity> CloneTree(const Entity& original);

}  // namespace wk
