#pragma once
namespace wk {
class TypeRegistry;
}

// Registers the allies' component types (after the animals': an ally strikes animals).
void RegisterAlliesTypes(wk::TypeRegistry& r);
// The allies' report fields: `allies` (the tamed roster and how far each is from the player) and
// `offspring` (the bred young and the young animal on its way to its mother).
void InstallAllies();
