#pragma once
namespace wk {
class TypeRegistry;
}

// Registers the missions' component types (after the allies').
void RegisterMissionsTypes(wk::TypeRegistry& r);
// The missions' report field.
void InstallMissions();
