#pragma once

#include <cstddef>
#include <string>
#include <utility>

class AwakeFromLoadQueue;
template <class T, size_t Align> class dynamic_array;

// The global managers of a file, (class ID, instance ID) sorted by class ID. A file holding several
// managers of one class keeps them all; a lookup finds the first.
typedef dynamic_array<std::pair<int, int>, 16> GlobalManagerIndex;

// Builds the index from every object of the file at path whose class derives from
// GlobalGameManager; holds the persistent manager's lock while it lists the file.
void ExtractGlobalManagers(const std::string& path, GlobalManagerIndex& out);

// Fills the five settings slots the engine needs before the graphics device exists (player,
// input, build, graphics and quality settings) from the global data file. Empty on success;
// otherwise the message of the first slot that could not be filled, the slots before it staying.
std::string PlayerLoadSettingsAndInput(const std::string& path);

// Fills the 17 global slots from the global data file, creating from code (with defaults, and a
// console line) each manager the file lacks, then checks them. Empty on success, otherwise a text
// beginning "PlayerLoadGlobalManagers: ".
std::string PlayerLoadGlobalManagers(const char* path);

// Re-resolves all 22 slots from the live managers: a slot takes the one manager of its class.
// Returns the pieces " Missing X" and " Too many instances of X" of the global slots, in slot order.
std::string ResetManagerContextFromLoaded();

// After the global data or a scene was read: wakes the queue's managers and fills every slot,
// creating missing managers from code; several of one class log an error and the first is used.
void LoadManagers(AwakeFromLoadQueue& queue);

// Destroys every live manager that no slot holds.
void RemoveDuplicateGameManagers();
