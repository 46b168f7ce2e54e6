using System.Runtime.CompilerServices;

namespace OrvexEngine
{
    // Steers the realtime global illumination while the game runs.
    public sealed class DynamicGI
    {
        public static extern float indirectScale
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public static void SetEmissive(Renderer renderer, Color color)
        {
            INTERNAL_CALL_SetEmissive(renderer, ref color);
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_SetEmissive(Renderer renderer, ref Color color);
        public static void UpdateMaterials(Renderer renderer)
        {
            UpdateMaterialsForRenderer(renderer);
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void UpdateMaterialsForRenderer(Renderer renderer);
        public static void UpdateMaterials(Terrain terrain)
        {
            UpdateMaterialsForTerrain(terrain, new Rect(0, 0, 1, 1));
        }
        public static void UpdateMaterials(Terrain terrain, int x, int y, int width, int height)
        {
            UpdateMaterialsForTerrain(terrain, new Rect(x, y, width, height));
        }
        static void UpdateMaterialsForTerrain(Terrain terrain, Rect uvBounds)
        {
            INTERNAL_CALL_UpdateMaterialsForTerrain(terrain, ref uvBounds);
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_UpdateMaterialsForTerrain(Terrain terrain, ref Rect uvBounds);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void UpdateEnvironment();
        public static extern bool synchronousMode
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
    }
}

namespace OrvexEngineInternal
{
    public enum GITextureType
    {
        Charting = 0, Albedo = 1, Emissive = 2, Irradiance = 3, Directionality = 4, Baked = 5,
        BakedDirectional = 6, InputWorkspace = 7
    }

    // Drives the GI debug overlay of the realtime GI runtime.
    public sealed class GIDebugVisualisation
    {
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void ResetRuntimeInputTextures();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void PlayCycleMode();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void PauseCycleMode();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void StopCycleMode();
        public static extern bool cycleMode { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern bool pauseCycleMode { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern GITextureType texType
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void CycleSkipInstances(int skip);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void CycleSkipSystems(int skip);
    }
}
