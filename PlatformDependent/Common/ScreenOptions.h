#pragma once

// The player's screen options of the command line, stored as player preferences before the
// stored resolution is applied (windowed start-up only). Each option counts only with a value
// (the next argument, which may be a negative number), read whole as a decimal integer:
// "screen-fullscreen" is always stored, "screen-width" from 300, "screen-height" from 200,
// "screen-quality" above 0. A value that is no whole number or lies below its minimum is refused
// with one line naming the option and the value, and the stored preference stays as it was.
void StoreScreenOptionsInPlayerPrefs();
