#pragma once

// The player's screen options of the command line, stored as player preferences before the
// stored resolution is applied (windowed start-up only). Each option counts only with a non-empty
// first value, read as a decimal integer: "screen-fullscreen" is always stored, "screen-width"
// from 300, "screen-height" from 200, "screen-quality" above 0; a value below its minimum leaves
// the stored preference as it was.
void StoreScreenOptionsInPlayerPrefs();
