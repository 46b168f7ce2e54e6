#pragma once

class Object;

// "Sample NavMesh": one tile (12, 0) over the floor x 200-208, z 0-8 at y 0 around the block
// x 203-205, z 3-8, eroded by the agent radius 0.5: five quads. Built with the navigation core's
// tile builder; null when the builder refuses.
Object* MakeSampleNavMesh();
