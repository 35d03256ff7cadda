#pragma once
// What an interactable is to the player right now. Stored by number in scene data.
enum class InterractableType { Food = 0, Enemy = 1, Ally = 2 };
