using System.Runtime.CompilerServices;

namespace OrvexEngine
{
    // The mesh a sprite is drawn with: the whole rectangle, or one hugging its opaque pixels.
    public enum SpriteMeshType
    {
        FullRect = 0,
        Tight = 1,
    }

    public enum SpritePackingMode
    {
        Tight = 0,
        Rectangle = 1,
    }

    public enum SpritePackingRotation
    {
        None = 0,
        Any = 15,
    }

    // A rectangle of a texture with the mesh it is drawn with.
    public sealed class Sprite : Object
    {
        const MethodImplOptions kCall = MethodImplOptions.InternalCall;

        public static Sprite Create(Texture2D texture, Rect rect, Vector2 pivot, float pixelsPerUnit, uint extrude, SpriteMeshType meshType, Vector4 border)
        {
            return INTERNAL_CALL_Create(texture, ref rect, ref pivot, pixelsPerUnit, extrude, meshType, ref border);
        }
        public static Sprite Create(Texture2D texture, Rect rect, Vector2 pivot, float pixelsPerUnit, uint extrude, SpriteMeshType meshType)
        {
            return Create(texture, rect, pivot, pixelsPerUnit, extrude, meshType, Vector4.zero);
        }
        public static Sprite Create(Texture2D texture, Rect rect, Vector2 pivot, float pixelsPerUnit, uint extrude)
        {
            return Create(texture, rect, pivot, pixelsPerUnit, extrude, SpriteMeshType.Tight, Vector4.zero);
        }
        public static Sprite Create(Texture2D texture, Rect rect, Vector2 pivot, float pixelsPerUnit)
        {
            return Create(texture, rect, pivot, pixelsPerUnit, 0, SpriteMeshType.Tight, Vector4.zero);
        }
        public static Sprite Create(Texture2D texture, Rect rect, Vector2 pivot)
        {
            return Create(texture, rect, pivot, 100f, 0, SpriteMeshType.Tight, Vector4.zero);
        }
        [MethodImpl(kCall)] static extern Sprite INTERNAL_CALL_Create(Texture2D texture, ref Rect rect, ref Vector2 pivot, float pixelsPerUnit, uint extrude, SpriteMeshType meshType, ref Vector4 border);

        public extern Bounds bounds { [MethodImpl(kCall)] get; }
        public extern Rect rect { [MethodImpl(kCall)] get; }
        public extern float pixelsPerUnit { [MethodImpl(kCall)] get; }
        public extern Texture2D texture { [MethodImpl(kCall)] get; }
        public extern Rect textureRect { [MethodImpl(kCall)] get; }
        public Vector2 textureRectOffset { get { Vector2 value; Internal_GetTextureRectOffset(out value); return value; } }
        public extern bool packed { [MethodImpl(kCall)] get; }
        public extern SpritePackingMode packingMode { [MethodImpl(kCall)] get; }
        public extern SpritePackingRotation packingRotation { [MethodImpl(kCall)] get; }
        public Vector2 pivot { get { Vector2 value; Internal_GetPivot(out value); return value; } }
        public extern Vector4 border { [MethodImpl(kCall)] get; }
        public extern Vector2[] vertices { [MethodImpl(kCall)] get; }
        public extern ushort[] triangles { [MethodImpl(kCall)] get; }
        public extern Vector2[] uv { [MethodImpl(kCall)] get; }

        // Vertices in pixels from the rect's lower-left corner; only tight sprites accept it.
        [MethodImpl(kCall)] public extern void OverrideGeometry(Vector2[] vertices, ushort[] triangles);

        [MethodImpl(kCall)] extern void Internal_GetTextureRectOffset(out Vector2 output);
        [MethodImpl(kCall)] extern void Internal_GetPivot(out Vector2 output);
    }

    // Draws a sprite, tinted.
    public sealed class SpriteRenderer : Renderer
    {
        const MethodImplOptions kCall = MethodImplOptions.InternalCall;

        public Sprite sprite { get { return GetSprite_INTERNAL(); } set { SetSprite_INTERNAL(value); } }
        public Color color { get { Color value; INTERNAL_get_color(out value); return value; } set { INTERNAL_set_color(ref value); } }

        [MethodImpl(kCall)] extern Sprite GetSprite_INTERNAL();
        [MethodImpl(kCall)] extern void SetSprite_INTERNAL(Sprite sprite);
        [MethodImpl(kCall)] extern void INTERNAL_get_color(out Color value);
        [MethodImpl(kCall)] extern void INTERNAL_set_color(ref Color value);
    }
}

namespace OrvexEngine.Sprites
{
    // Texture coordinates and sizes that sliced and tiled drawing of a sprite needs.
    public sealed class DataUtility
    {
        const MethodImplOptions kCall = MethodImplOptions.InternalCall;

        [MethodImpl(kCall)] public static extern Vector4 GetInnerUV(Sprite sprite);
        [MethodImpl(kCall)] public static extern Vector4 GetOuterUV(Sprite sprite);
        [MethodImpl(kCall)] public static extern Vector4 GetPadding(Sprite sprite);
        public static Vector2 GetMinSize(Sprite sprite) { Vector2 value; Internal_GetMinSize(sprite, out value); return value; }
        [MethodImpl(kCall)] static extern void Internal_GetMinSize(Sprite sprite, out Vector2 value);
    }
}
