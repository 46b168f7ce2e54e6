#pragma once

// The class of the global manager in each slot of the manager context, in slot order.
inline constexpr int kGlobalManagerClassIDs[17] = {129, 13, 78, 11, 94, 116, 30, 5, 98, 55, 141, 47, 147, 149, 155, 126, 19};
