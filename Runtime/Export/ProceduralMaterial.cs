using System.Runtime.CompilerServices;

namespace OrvexEngine
{
    public enum ProceduralProcessorUsage
    {
        Unsupported = 0,
        One = 1,
        Half = 2,
        All = 3,
    }

    public enum ProceduralCacheSize
    {
        Tiny = 0,
        Medium = 1,
        Heavy = 2,
        NoLimit = 3,
        None = 4,
    }

    public enum ProceduralLoadingBehavior
    {
        DoNothing = 0,
        Generate = 1,
        BakeAndKeep = 2,
        BakeAndDiscard = 3,
        Cache = 4,
        DoNothingAndCache = 5,
    }

    public enum ProceduralPropertyType
    {
        Boolean = 0,
        Float = 1,
        Vector2 = 2,
        Vector3 = 3,
        Vector4 = 4,
        Color3 = 5,
        Color4 = 6,
        Enum = 7,
        Texture = 8,
    }

    public enum ProceduralOutputType
    {
        Unknown = 0,
        Diffuse = 1,
        Normal = 2,
        Height = 3,
        Emission = 4,
        Specular = 5,
        Opacity = 6,
        Smoothness = 7,
        AmbientOcclusion = 8,
        DetailMask = 9,
        Metallic = 10,
        Roughness = 11,
    }

    // One input of a procedural material as the material describes it.
    public class ProceduralPropertyDescription
    {
        public string name;
        public string label;
        public string group;
        public ProceduralPropertyType type;
        public bool hasRange;
        public float minimum;
        public float maximum;
        public float step;
        public string[] enumOptions;
        public string[] componentLabels;
    }

    // A material whose textures the procedural kit generates from its inputs.
    public sealed class ProceduralMaterial : Material
    {
        const MethodImplOptions kCall = MethodImplOptions.InternalCall;

        internal ProceduralMaterial() {}

        [MethodImpl(kCall)] public extern ProceduralPropertyDescription[] GetProceduralPropertyDescriptions();
        [MethodImpl(kCall)] public extern bool HasProceduralProperty(string inputName);
        [MethodImpl(kCall)] public extern bool GetProceduralBoolean(string inputName);
        [MethodImpl(kCall)] public extern void SetProceduralBoolean(string inputName, bool value);
        [MethodImpl(kCall)] public extern float GetProceduralFloat(string inputName);
        [MethodImpl(kCall)] public extern void SetProceduralFloat(string inputName, float value);
        [MethodImpl(kCall)] public extern Vector4 GetProceduralVector(string inputName);
        public void SetProceduralVector(string inputName, Vector4 value) { INTERNAL_CALL_SetProceduralVector(this, inputName, ref value); }
        [MethodImpl(kCall)] static extern void INTERNAL_CALL_SetProceduralVector(ProceduralMaterial self, string inputName, ref Vector4 value);
        [MethodImpl(kCall)] public extern Color GetProceduralColor(string inputName);
        public void SetProceduralColor(string inputName, Color value) { INTERNAL_CALL_SetProceduralColor(this, inputName, ref value); }
        [MethodImpl(kCall)] static extern void INTERNAL_CALL_SetProceduralColor(ProceduralMaterial self, string inputName, ref Color value);
        [MethodImpl(kCall)] public extern int GetProceduralEnum(string inputName);
        [MethodImpl(kCall)] public extern void SetProceduralEnum(string inputName, int value);
        [MethodImpl(kCall)] public extern Texture2D GetProceduralTexture(string inputName);
        [MethodImpl(kCall)] public extern void SetProceduralTexture(string inputName, Texture2D value);
        [MethodImpl(kCall)] public extern bool IsProceduralPropertyCached(string inputName);
        [MethodImpl(kCall)] public extern void CacheProceduralProperty(string inputName, bool value);
        [MethodImpl(kCall)] public extern void ClearCache();
        public extern ProceduralCacheSize cacheSize { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        public extern int animationUpdateRate { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        [MethodImpl(kCall)] public extern void RebuildTextures();
        [MethodImpl(kCall)] public extern void RebuildTexturesImmediately();
        public extern bool isProcessing { [MethodImpl(kCall)] get; }
        [MethodImpl(kCall)] public static extern void StopRebuilds();
        public extern bool isCachedDataAvailable { [MethodImpl(kCall)] get; }
        public extern bool isLoadTimeGenerated { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        public extern ProceduralLoadingBehavior loadingBehavior { [MethodImpl(kCall)] get; }
        public static extern bool isSupported { [MethodImpl(kCall)] get; }
        public static extern ProceduralProcessorUsage substanceProcessorUsage { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        public extern string preset { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        [MethodImpl(kCall)] public extern Texture[] GetGeneratedTextures();
        [MethodImpl(kCall)] public extern ProceduralTexture GetGeneratedTexture(string textureName);
        public extern bool isReadable { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
    }

    // One generated output of a procedural material.
    public sealed class ProceduralTexture : Texture
    {
        const MethodImplOptions kCall = MethodImplOptions.InternalCall;

        internal ProceduralTexture() {}

        [MethodImpl(kCall)] public extern ProceduralOutputType GetProceduralOutputType();
        [MethodImpl(kCall)] internal extern ProceduralMaterial GetProceduralMaterial();
        public extern bool hasAlpha { [MethodImpl(kCall)] get; }
        [MethodImpl(kCall)] internal extern bool HasBeenGenerated();
        public extern TextureFormat format { [MethodImpl(kCall)] get; }
        [MethodImpl(kCall)] public extern Color32[] GetPixels32(int x, int y, int blockWidth, int blockHeight);
    }
}
