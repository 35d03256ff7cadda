#pragma once
// The component types of the quests and achievements, and their report fields.
namespace wk {
class TypeRegistry;
}

void RegisterQuestTypes(wk::TypeRegistry& r);
// Report fields "quests" and "achievements".
void InstallQuests();
