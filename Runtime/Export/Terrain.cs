// The terrain component as scripts see it: so far the active terrain and its sampled heights.
using System.Runtime.CompilerServices;

namespace OrvexEngine
{
    public sealed class Terrain : Behaviour
    {
        // The earliest registered terrain still enabled, or null.
        public static extern Terrain activeTerrain { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        // The height of the terrain under a world position, relative to the terrain's own position.
        public float SampleHeight(Vector3 worldPosition) { return INTERNAL_CALL_SampleHeight(this, ref worldPosition); }
        [MethodImpl(MethodImplOptions.InternalCall)] private static extern float INTERNAL_CALL_SampleHeight(Terrain self, ref Vector3 worldPosition);
    }
}
