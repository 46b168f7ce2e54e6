#pragma once

// The least of the render loops' shared steps.

// The end of every render loop: the frame's grab textures go back to the pool.
void CleanupAfterRenderLoop();
