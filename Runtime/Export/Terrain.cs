// The terrain component as scripts see it: its rendering settings, its data, trees and heights,
// its neighbours and the active terrains; the tree component and the terrain collider's data.
using System.Runtime.CompilerServices;

namespace OrvexEngine
{
    public sealed class Terrain : Behaviour
    {
        const MethodImplOptions kCall = MethodImplOptions.InternalCall;

        internal extern int editorRenderFlags { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        public extern TerrainData terrainData { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        public extern float treeDistance { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        public extern float treeBillboardDistance { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        public extern float treeCrossFadeLength { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        public extern int treeMaximumFullLODCount { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        public extern float detailObjectDistance { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        // Kept within 0 to 1.
        public extern float detailObjectDensity { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        public extern bool collectDetailPatches { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        public extern float heightmapPixelError { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        public extern int heightmapMaximumLOD { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        public extern float basemapDistance { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        // -1 for none.
        public extern int lightmapIndex { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        [MethodImpl(kCall)] internal extern void ShiftLightmapIndex(int offset);
        public extern bool castShadows { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        public extern Material materialTemplate { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        internal extern bool drawHeightmap { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        internal extern bool drawTreesAndFoliage { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }

        // The height of the terrain under a world position, relative to the terrain's own position.
        public float SampleHeight(Vector3 worldPosition) { return INTERNAL_CALL_SampleHeight(this, ref worldPosition); }
        [MethodImpl(kCall)] static extern float INTERNAL_CALL_SampleHeight(Terrain self, ref Vector3 worldPosition);
        [MethodImpl(kCall)] public extern void ApplyDelayedHeightmapModification();
        // Its height follows the terrain; an index of no prototype is refused with an error.
        public void AddTreeInstance(TreeInstance instance) { INTERNAL_CALL_AddTreeInstance(this, ref instance); }
        [MethodImpl(kCall)] static extern void INTERNAL_CALL_AddTreeInstance(Terrain self, ref TreeInstance instance);
        [MethodImpl(kCall)] public extern void SetNeighbors(Terrain left, Terrain top, Terrain right, Terrain bottom);
        [MethodImpl(kCall)] public extern Vector3 GetPosition();
        [MethodImpl(kCall)] public extern void Flush();
        internal void RemoveTrees(Vector2 position, float radius, int prototypeIndex)
        {
            INTERNAL_CALL_RemoveTrees(this, ref position, radius, prototypeIndex);
        }
        [MethodImpl(kCall)] static extern void INTERNAL_CALL_RemoveTrees(Terrain self, ref Vector2 position, float radius, int prototypeIndex);

        // The earliest registered terrain still enabled, or null; all of them in that order.
        public static extern Terrain activeTerrain { [MethodImpl(kCall)] get; }
        public static extern Terrain[] activeTerrains { [MethodImpl(kCall)] get; }
        // A new "Terrain" object showing the data, with its collider; null without a terrain module.
        [MethodImpl(kCall)] public static extern GameObject CreateTerrainGameObject(TerrainData assignTerrain);
    }

    public sealed class Tree : Component
    {
        const MethodImplOptions kCall = MethodImplOptions.InternalCall;

        // Always null in a player.
        public extern Object data { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        public extern bool hasSpeedTreeWind { [MethodImpl(kCall)] get; }
    }

    public sealed class TerrainCollider : Collider
    {
        const MethodImplOptions kCall = MethodImplOptions.InternalCall;

        public extern TerrainData terrainData { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
    }
}
