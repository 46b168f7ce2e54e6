// The terrain data asset as scripts see it: so far its heightmap's resolution and heights.
using System.Runtime.CompilerServices;

namespace OrvexEngine
{
    public sealed class TerrainData : Object
    {
        // Samples along each side of the heightmap.
        public extern int heightmapResolution { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        // The local height at normalised coordinates (0 to 1 across the terrain).
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern float GetInterpolatedHeight(float x, float y);
    }
}
