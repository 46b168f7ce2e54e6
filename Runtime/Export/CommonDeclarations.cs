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

        // The camera's managed pre-cull event; raised by the engine before each cull.
        internal static void FireOnPreCull(Camera camera) {}
        internal static void FireOnPreRender() {}
        internal static void FireOnPostRender() {}
    }
    public class Collider : Component {}
    public class Mesh : Object {}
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
