#pragma once

// What the player's launcher hands the engine's image it starts (ORVEX_PLAYER_IMAGE_NAME, beside
// the launcher's own file): the path of the executable the user started, in this environment
// variable, which the image takes and removes before anything else.
constexpr char kPlayerExecutableVariable[] = "ORVEX_PLAYER_EXECUTABLE";
