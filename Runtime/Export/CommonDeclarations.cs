// Declarations the host resolves by name after every assembly load. Their members come with the
// parts of the scripting API that use them; until then they are empty. The value types carry the
// fields their serialized forms are read from and written to.
using System;
using System.Runtime.CompilerServices;

namespace OrvexEngine
{
    public struct Vector2
    {
        public float x, y;
        public Vector2(float x, float y) { this.x = x; this.y = y; }
    }
    public struct Vector3
    {
        public float x, y, z;
        public Vector3(float x, float y, float z) { this.x = x; this.y = y; this.z = z; }
    }
    public struct Vector4 { public float x, y, z, w; }
    public struct Rect
    {
        float m_XMin, m_YMin, m_Width, m_Height;
        public Rect(float x, float y, float width, float height)
        {
            m_XMin = x;
            m_YMin = y;
            m_Width = width;
            m_Height = height;
        }
        public float x { get { return m_XMin; } set { m_XMin = value; } }
        public float y { get { return m_YMin; } set { m_YMin = value; } }
        public float width { get { return m_Width; } set { m_Width = value; } }
        public float height { get { return m_Height; } set { m_Height = value; } }
    }
    public struct Quaternion { public float x, y, z, w; }
    // Column by column, as the engine's matrices.
    public struct Matrix4x4
    {
        public float m00, m10, m20, m30, m01, m11, m21, m31, m02, m12, m22, m32, m03, m13, m23, m33;
    }
    public struct Bounds
    {
        Vector3 m_Center, m_Extents;
        public Vector3 center { get { return m_Center; } set { m_Center = value; } }
        public Vector3 extents { get { return m_Extents; } set { m_Extents = value; } }
    }
    public struct Resolution {}
    public struct Particle {}
    public struct Color { public float r, g, b, a; }
    public struct Color32 { public byte r, g, b, a; }
    public struct RaycastHit {}
    public struct RaycastHit2D {}
    public struct LayerMask
    {
        int m_Mask;
        public int value { get { return m_Mask; } set { m_Mask = value; } }
    }
    public struct CharacterInfo {}
    public struct ContactPoint {}
    public struct ContactPoint2D {}
    public struct NetworkPlayer {}
    public struct NetworkViewID {}
    public struct NetworkMessageInfo {}
    public struct Keyframe {}
    public struct BoneWeight {}
    public struct TreeInstance {}
    public struct CacheIndex {}
    public struct GradientColorKey {}
    public struct GradientAlphaKey {}
    public struct AnimatorStateInfo {}
    public struct AnimatorTransitionInfo {}
    public struct AnimatorClipInfo {}
    public struct SkeletonBone {}
    public struct HumanBone {}
    public struct UIVertex {}
    public struct UICharInfo {}
    public struct UILineInfo {}
    public struct WebCamDevice {}
    public struct ReflectionProbeBlendInfo {}
    public sealed class SerializeField : Attribute {}
    public sealed class HideInInspector : Attribute {}
    public sealed class SerializePrivateVariables : Attribute {}
    public sealed class RPC : Attribute {}
    public sealed class ImageEffectOpaque : Attribute {}
    public sealed class ImageEffectTransformsToLDR : Attribute {}
    public sealed class AssemblyIsEditorAssembly : Attribute {}
    public sealed class SharedBetweenAnimatorsAttribute : Attribute {}
    public class Camera : Behaviour
    {
        // Draws the camera's view now, outside the frame's own rendering of the cameras.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void Render();

        // The camera's managed events, raised by the engine before each cull and around each
        // render (not for a replacement-shader render).
        internal static void FireOnPreCull(Camera camera) {}
        internal static void FireOnPreRender(Camera camera) {}
        internal static void FireOnPostRender(Camera camera) {}
    }
    public class Collider : Component {}
    public class Mesh : Object {}
    public class Texture : Object
    {
        // The size of the texture's pixels.
        public extern int width { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern int height { [MethodImpl(MethodImplOptions.InternalCall)] get; }
    }
    // The pixel formats scripts name; the numbers are the engine's.
    public enum TextureFormat
    {
        Alpha8 = 1, ARGB4444 = 2, RGB24 = 3, RGBA32 = 4, ARGB32 = 5, RGB565 = 7, DXT1 = 10, DXT5 = 12
    }
    // A 2D texture whose pixels scripts may read back from the screen, upload and encode.
    public class Texture2D : Texture
    {
        public Texture2D(int width, int height)
        {
            Internal_Create(this, width, height, TextureFormat.ARGB32, true, false, IntPtr.Zero);
        }
        public Texture2D(int width, int height, TextureFormat format, bool mipmap)
        {
            Internal_Create(this, width, height, format, mipmap, false, IntPtr.Zero);
        }
        public Texture2D(int width, int height, TextureFormat format, bool mipmap, bool linear)
        {
            Internal_Create(this, width, height, format, mipmap, linear, IntPtr.Zero);
        }

        public extern TextureFormat format { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        // Uploads the pixels scripts changed; the CPU copy may be dropped afterwards.
        public void Apply() { Apply(true, false); }
        public void Apply(bool updateMipmaps) { Apply(updateMipmaps, false); }
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void Apply(bool updateMipmaps, bool makeNoLongerReadable);

        // Copies a rectangle of the active render target into the texture at (destX, destY).
        public void ReadPixels(Rect source, int destX, int destY) { INTERNAL_CALL_ReadPixels(this, ref source, destX, destY, true); }
        public void ReadPixels(Rect source, int destX, int destY, bool recalculateMipMaps)
        {
            INTERNAL_CALL_ReadPixels(this, ref source, destX, destY, recalculateMipMaps);
        }

        // The first image as a PNG file's bytes, or null.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern byte[] EncodeToPNG();

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void Internal_Create(Texture2D self, int width, int height, TextureFormat format,
                                                   bool mipmap, bool linear, IntPtr nativeTexture);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_ReadPixels(Texture2D self, ref Rect source, int destX, int destY,
                                                            bool recalculateMipMaps);
    }
    public class Material : Object
    {
        // Makes the pass current for GL drawing; false when it cannot be used.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern bool SetPass(int pass);
    }

    // A shader asset: found by name among the shaders the game registered, and warmed up.
    public sealed class Shader : Object
    {
        [System.Runtime.CompilerServices.MethodImpl(System.Runtime.CompilerServices.MethodImplOptions.InternalCall)]
        public static extern Shader Find(string name);

        // False when the shader fell back to the error shader on this device.
        public bool isSupported { get { return IsSupportedByInstanceID(GetInstanceID()); } }

        // Draws every pass and variant of every loaded shader once, so the device compiles them.
        [System.Runtime.CompilerServices.MethodImpl(System.Runtime.CompilerServices.MethodImplOptions.InternalCall)]
        public static extern void WarmupAllShaders();

        [System.Runtime.CompilerServices.MethodImpl(System.Runtime.CompilerServices.MethodImplOptions.InternalCall)]
        private static extern bool IsSupportedByInstanceID(int instanceID);
    }
    // The device's formats for render textures; Default is the device's own.
    public enum RenderTextureFormat
    {
        ARGB32 = 0, Depth = 1, ARGBHalf = 2, Default = 7, DefaultHDR = 9
    }
    // A texture the device draws into.
    public class RenderTexture : Texture
    {
        public RenderTexture(int width, int height, int depth) : this(width, height, depth, RenderTextureFormat.Default) {}
        public RenderTexture(int width, int height, int depth, RenderTextureFormat format)
        {
            Internal_CreateRenderTexture(this);
            Internal_SetWidth(this, width);
            Internal_SetHeight(this, height);
            this.depth = depth;
            this.format = format;
        }

        // Bits of the depth buffer: 0, 16, or 24 with stencil.
        public extern int depth { [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern RenderTextureFormat format { [MethodImpl(MethodImplOptions.InternalCall)] set; }
        // The target drawing goes to; null is the screen.
        public static extern RenderTexture active
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void Internal_CreateRenderTexture(RenderTexture self);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void Internal_SetWidth(RenderTexture self, int width);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void Internal_SetHeight(RenderTexture self, int height);
    }
    // Immediate-mode drawing with the pass a material made current.
    public sealed class GL
    {
        public const int LINES = 1;
        public const int TRIANGLES = 4;
        public const int TRIANGLE_STRIP = 5;
        public const int QUADS = 7;

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void Vertex3(float x, float y, float z);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void TexCoord2(float x, float y);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void Begin(int mode);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void End();
        // A projection over 0..1 in both axes.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void LoadOrtho();
    }
    public class Terrain : Behaviour {}
    public class Animator : Behaviour {}
    public class Font : Object
    {
        internal static void InvokeTextureRebuilt_Internal() {}
    }
    public class StateMachineBehaviour : ScriptableObject {}
    // A managed class holding a native value: m_Ptr, its first field, points at the native instance
    // its constructor makes; the finalizer frees it.
    public sealed class RectOffset
    {
        internal IntPtr m_Ptr;
        public RectOffset() { Init(); }
        ~RectOffset() { Cleanup(); }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void Init();
        [MethodImpl(MethodImplOptions.InternalCall)] extern void Cleanup();
    }
    public class AnimationState {}
    public class AssetBundleCreateRequest {}
    // A download: m_Ptr, its first field, points at the native request (zero once disposed of).
    public class WWW
    {
        internal IntPtr m_Ptr;
    }
    public class Collision {}
    public class ControllerColliderHit {}
    public class Collision2D {}
    public class HostData {}
    public class BitStream {}
    // A managed class holding a native value: m_Ptr, its first field, points at the native instance
    // its constructor makes; the finalizer frees it.
    public sealed class GUIStyle
    {
        internal IntPtr m_Ptr;
        public GUIStyle() { Init(); }
        ~GUIStyle() { Cleanup(); }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void Init();
        [MethodImpl(MethodImplOptions.InternalCall)] extern void Cleanup();
        // The managed caches of the style are stale once its native style was loaded or remapped.
        [NonSerialized] internal int m_LoadedVersion;
        internal void InternalOnAfterDeserialize() { ++m_LoadedVersion; }
    }
    public class TextGenerator {}
    public sealed class AnimationCurve
    {
        internal IntPtr m_Ptr;
        public AnimationCurve() { Init(null); }
        ~AnimationCurve() { Cleanup(); }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void Init(object keys);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void Cleanup();
    }
    public class DetailPrototype {}
    public class TreePrototype {}
    public class SplatPrototype {}
    public class AnimationEvent {}
    public class AssetBundleRequest {}
    public class CachedFile {}
    // A managed class holding a native value: m_Ptr, its first field, points at the native instance
    // its constructor makes; the finalizer frees it.
    public sealed class Gradient
    {
        internal IntPtr m_Ptr;
        public Gradient() { Init(); }
        ~Gradient() { Cleanup(); }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void Init();
        [MethodImpl(MethodImplOptions.InternalCall)] extern void Cleanup();
    }
    public class ProceduralPropertyDescription {}
    public class GUI
    {
        internal static void CallWindowDelegate() {}
    }
    public class SendMouseEvents
    {
        // Once per playing frame: whether the GUI used the mouse this frame (0 or 1), and a second
        // flag the player always passes as 1.
        internal static void DoSendMouseEvents(int mouseUsed, int playerFlag) {}
    }
    public interface ISerializationCallbackReceiver
    {
        void OnBeforeSerialize();
        void OnAfterDeserialize();
    }
}

namespace OrvexEngine.Rendering
{
    public struct SphericalHarmonicsL2 {}
    public class CommandBuffer {}
}

namespace OrvexEngine.Serialization
{
    public class FormerlySerializedAsAttribute : Attribute {}
}
