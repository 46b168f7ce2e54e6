#pragma once

#include <string>

// Stands for the main application bundle's identifier. Until the player settings supply one it
// is the base name of the application's executable; empty when that cannot be read.
std::string GetMainBundleIdentifier();
