#pragma once

// Drawn by every camera render after its post-render step (not in replacement passes). Global
// illumination, above the cameras, fills it with its debug overlays; null draws nothing.
inline void (*g_RenderCameraOverlays)() = nullptr;
