// The terrain data asset as scripts see it: the heightmap, the detail layers, the trees and the
// splat maps with their prototypes.
using System;
using System.Runtime.CompilerServices;

namespace OrvexEngine
{
    public enum DetailRenderMode { GrassBillboard = 0, VertexLit = 1, Grass = 2 }

    // One tree on a terrain: its position normalised to the terrain (0 to 1 on each axis).
    public struct TreeInstance
    {
        Vector3 m_Position;
        float m_WidthScale;
        float m_HeightScale;
        float m_Rotation;
        Color32 m_Color;
        Color32 m_LightmapColor;
        int m_Index;
        internal int m_Reserved; // not kept by the engine

        public Vector3 position { get { return m_Position; } set { m_Position = value; } }
        public float widthScale { get { return m_WidthScale; } set { m_WidthScale = value; } }
        public float heightScale { get { return m_HeightScale; } set { m_HeightScale = value; } }
        public float rotation { get { return m_Rotation; } set { m_Rotation = value; } }
        public Color32 color { get { return m_Color; } set { m_Color = value; } }
        public Color32 lightmapColor { get { return m_LightmapColor; } set { m_LightmapColor = value; } }
        public int prototypeIndex { get { return m_Index; } set { m_Index = value; } }
    }

    // A texture layer of the terrain's splat maps.
    public sealed class SplatPrototype
    {
        Texture2D m_Texture;
        Texture2D m_NormalMap;
        Vector2 m_TileSize = new Vector2(15, 15);
        Vector2 m_TileOffset = new Vector2(0, 0);

        public Texture2D texture { get { return m_Texture; } set { m_Texture = value; } }
        public Texture2D normalMap { get { return m_NormalMap; } set { m_NormalMap = value; } }
        public Vector2 tileSize { get { return m_TileSize; } set { m_TileSize = value; } }
        public Vector2 tileOffset { get { return m_TileOffset; } set { m_TileOffset = value; } }
    }

    public sealed class TreePrototype
    {
        GameObject m_Prefab;
        float m_BendFactor = 1;

        public GameObject prefab { get { return m_Prefab; } set { m_Prefab = value; } }
        public float bendFactor { get { return m_BendFactor; } set { m_BendFactor = value; } }
    }

    // A kind of grass or small object scattered over the terrain's detail layers.
    public sealed class DetailPrototype
    {
        GameObject m_Prototype;
        Texture2D m_PrototypeTexture;
        Color m_HealthyColor = new Color(67 / 255.0f, 249 / 255.0f, 42 / 255.0f, 1);
        Color m_DryColor = new Color(205 / 255.0f, 188 / 255.0f, 26 / 255.0f, 1);
        float m_MinWidth = 1;
        float m_MaxWidth = 2;
        float m_MinHeight = 1;
        float m_MaxHeight = 2;
        float m_NoiseSpread = 10;
        float m_BendFactor = 1;
        int m_RenderMode = (int)DetailRenderMode.Grass;
        int m_UsePrototypeMesh;

        public GameObject prototype { get { return m_Prototype; } set { m_Prototype = value; } }
        public Texture2D prototypeTexture { get { return m_PrototypeTexture; } set { m_PrototypeTexture = value; } }
        public Color healthyColor { get { return m_HealthyColor; } set { m_HealthyColor = value; } }
        public Color dryColor { get { return m_DryColor; } set { m_DryColor = value; } }
        public float minWidth { get { return m_MinWidth; } set { m_MinWidth = value; } }
        public float maxWidth { get { return m_MaxWidth; } set { m_MaxWidth = value; } }
        public float minHeight { get { return m_MinHeight; } set { m_MinHeight = value; } }
        public float maxHeight { get { return m_MaxHeight; } set { m_MaxHeight = value; } }
        public float noiseSpread { get { return m_NoiseSpread; } set { m_NoiseSpread = value; } }
        public float bendFactor { get { return m_BendFactor; } set { m_BendFactor = value; } }
        public DetailRenderMode renderMode { get { return (DetailRenderMode)m_RenderMode; } set { m_RenderMode = (int)value; } }
        public bool usePrototypeMesh { get { return m_UsePrototypeMesh != 0; } set { m_UsePrototypeMesh = value ? 1 : 0; } }
    }

    public sealed class TerrainData : Object
    {
        const MethodImplOptions kCall = MethodImplOptions.InternalCall;

        public TerrainData() { Internal_Create(this); }
        [MethodImpl(kCall)] static extern void Internal_Create(TerrainData terrainData);

        [MethodImpl(kCall)] internal extern bool HasUser(GameObject user);
        [MethodImpl(kCall)] internal extern void AddUser(GameObject user);
        [MethodImpl(kCall)] internal extern void RemoveUser(GameObject user);

        // The heightmap: samples along each side, the scale of one sample, the terrain's size.
        public extern int heightmapWidth { [MethodImpl(kCall)] get; }
        public extern int heightmapHeight { [MethodImpl(kCall)] get; }
        public extern int heightmapResolution { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        public extern Vector3 heightmapScale { [MethodImpl(kCall)] get; }
        public Vector3 size
        {
            get { Vector3 v; INTERNAL_get_size(out v); return v; }
            set { INTERNAL_set_size(ref value); }
        }
        [MethodImpl(kCall)] extern void INTERNAL_get_size(out Vector3 value);
        [MethodImpl(kCall)] extern void INTERNAL_set_size(ref Vector3 value);
        public extern float thickness { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }

        // The height of a sample, and heights, steepness and normals at normalised coordinates.
        [MethodImpl(kCall)] public extern float GetHeight(int x, int y);
        [MethodImpl(kCall)] public extern float GetInterpolatedHeight(float x, float y);
        // Normalised heights, [y, x]; a region outside the heightmap raises an ArgumentException.
        [MethodImpl(kCall)] public extern float[,] GetHeights(int xBase, int yBase, int width, int height);
        public void SetHeights(int xBase, int yBase, float[,] heights)
        {
            CheckHeightsRegion(xBase, yBase, heights);
            Internal_SetHeights(xBase, yBase, heights.GetLength(1), heights.GetLength(0), heights);
        }
        // Leaves the level-of-detail work until Terrain.ApplyDelayedHeightmapModification.
        public void SetHeightsDelayLOD(int xBase, int yBase, float[,] heights)
        {
            CheckHeightsRegion(xBase, yBase, heights);
            Internal_SetHeightsDelayLOD(xBase, yBase, heights.GetLength(1), heights.GetLength(0), heights);
        }
        void CheckHeightsRegion(int xBase, int yBase, float[,] heights)
        {
            if (heights == null)
                throw new ArgumentNullException("heights");
            if (xBase < 0 || yBase < 0 || xBase + heights.GetLength(1) > heightmapWidth ||
                yBase + heights.GetLength(0) > heightmapHeight)
                throw new ArgumentException("Trying to access out-of-bounds terrain height information.");
        }
        [MethodImpl(kCall)] extern void Internal_SetHeights(int xBase, int yBase, int width, int height, float[,] heights);
        [MethodImpl(kCall)] extern void Internal_SetHeightsDelayLOD(int xBase, int yBase, int width, int height, float[,] heights);
        [MethodImpl(kCall)] public extern float GetSteepness(float x, float y);
        [MethodImpl(kCall)] public extern Vector3 GetInterpolatedNormal(float x, float y);
        [MethodImpl(kCall)] internal extern int GetAdjustedSize(int size);

        // Details: the waving grass, the detail map's resolution, prototypes and layers.
        public extern float wavingGrassStrength { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        public extern float wavingGrassAmount { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        public extern float wavingGrassSpeed { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        public Color wavingGrassTint
        {
            get { Color v; INTERNAL_get_wavingGrassTint(out v); return v; }
            set { INTERNAL_set_wavingGrassTint(ref value); }
        }
        [MethodImpl(kCall)] extern void INTERNAL_get_wavingGrassTint(out Color value);
        [MethodImpl(kCall)] extern void INTERNAL_set_wavingGrassTint(ref Color value);
        public extern int detailWidth { [MethodImpl(kCall)] get; }
        public extern int detailHeight { [MethodImpl(kCall)] get; }
        [MethodImpl(kCall)] public extern void SetDetailResolution(int detailResolution, int resolutionPerPatch);
        public extern int detailResolution { [MethodImpl(kCall)] get; }
        internal extern int detailResolutionPerPatch { [MethodImpl(kCall)] get; }
        [MethodImpl(kCall)] internal extern void ResetDirtyDetails();
        [MethodImpl(kCall)] public extern void RefreshPrototypes();
        // A null element raises and the terrain keeps its prototypes.
        public extern DetailPrototype[] detailPrototypes { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        [MethodImpl(kCall)] public extern int[] GetSupportedLayers(int xBase, int yBase, int totalWidth, int totalHeight);
        // Densities, [y, x].
        [MethodImpl(kCall)] public extern int[,] GetDetailLayer(int xBase, int yBase, int width, int height, int layer);
        public void SetDetailLayer(int xBase, int yBase, int layer, int[,] details)
        {
            if (details == null)
                throw new ArgumentNullException("details");
            Internal_SetDetailLayer(xBase, yBase, details.GetLength(1), details.GetLength(0), layer, details);
        }
        [MethodImpl(kCall)] extern void Internal_SetDetailLayer(int xBase, int yBase, int width, int height, int layer, int[,] details);

        // Trees.
        public extern TreeInstance[] treeInstances { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        public TreeInstance GetTreeInstance(int index) { return treeInstances[index]; }
        public void SetTreeInstance(int index, TreeInstance instance)
        {
            TreeInstance[] all = treeInstances;
            all[index] = instance;
            treeInstances = all;
        }
        public int treeInstanceCount { get { return treeInstances.Length; } }
        public extern TreePrototype[] treePrototypes { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        [MethodImpl(kCall)] internal extern void RemoveTreePrototype(int index);
        [MethodImpl(kCall)] internal extern void RecalculateTreePositions();
        [MethodImpl(kCall)] internal extern void RemoveDetailPrototype(int index);
        [MethodImpl(kCall)] internal extern bool HasTreeInstances();
        [MethodImpl(kCall)] internal extern void AddTree(ref TreeInstance tree);
        internal int RemoveTrees(Vector2 position, float radius, int prototypeIndex)
        {
            return INTERNAL_CALL_RemoveTrees(this, ref position, radius, prototypeIndex);
        }
        [MethodImpl(kCall)] static extern int INTERNAL_CALL_RemoveTrees(TerrainData self, ref Vector2 position, float radius, int prototypeIndex);

        // Splat maps: one weight per layer per sample.
        public extern int alphamapLayers { [MethodImpl(kCall)] get; }
        // Weights, [y, x, layer]; a negative argument raises an ArgumentException.
        [MethodImpl(kCall)] public extern float[,,] GetAlphamaps(int x, int y, int width, int height);
        public extern int alphamapResolution { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        public extern int alphamapWidth { [MethodImpl(kCall)] get; }
        public extern int alphamapHeight { [MethodImpl(kCall)] get; }
        public extern int baseMapResolution { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        public void SetAlphamaps(int x, int y, float[,,] map)
        {
            if (map == null)
                throw new ArgumentNullException("map");
            if (map.GetLength(2) != alphamapLayers)
                throw new ArgumentException("Float array size wrong: the third dimension must be the number of splat layers.");
            Internal_SetAlphamaps(x, y, map.GetLength(1), map.GetLength(0), map);
        }
        [MethodImpl(kCall)] extern void Internal_SetAlphamaps(int x, int y, int width, int height, float[,,] map);
        [MethodImpl(kCall)] internal extern void RecalculateBasemapIfDirty();
        [MethodImpl(kCall)] internal extern void SetBasemapDirty(bool dirty);
        [MethodImpl(kCall)] internal extern Texture2D GetAlphamapTexture(int index);
        internal extern int alphamapTextureCount { [MethodImpl(kCall)] get; }
        // A null element raises and the terrain keeps its prototypes.
        public extern SplatPrototype[] splatPrototypes { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
    }
}
