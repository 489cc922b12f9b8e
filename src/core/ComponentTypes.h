#pragma once
// Registration of the game's component types with the engine's component registry.

/// Registers every game component type by name so templates and scenes can create them.
/// Safe to call more than once.
void RegisterGameComponents();
