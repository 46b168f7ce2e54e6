// Declarations the host resolves by name after every assembly load. Their members come with the
// parts of the scripting API that use them; until then they are empty. The value types carry the
// fields their serialized forms are read from and written to.
using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace OrvexEngine
{
    public partial struct Vector2
    {
        public float x, y;
        public Vector2(float x, float y) { this.x = x; this.y = y; }
    }
    public partial struct Vector3
    {
        public float x, y, z;
        public Vector3(float x, float y, float z) { this.x = x; this.y = y; this.z = z; }
    }
    public partial struct Vector4 { public float x, y, z, w; }
    public partial struct Rect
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
    public partial struct Quaternion { public float x, y, z, w; }
    // Column by column, as the engine's matrices.
    public partial struct Matrix4x4
    {
        public float m00, m10, m20, m30, m01, m11, m21, m31, m02, m12, m22, m32, m03, m13, m23, m33;
    }
    public partial struct Bounds
    {
        Vector3 m_Center, m_Extents;
        public Vector3 center { get { return m_Center; } set { m_Center = value; } }
        public Vector3 extents { get { return m_Extents; } set { m_Extents = value; } }
    }
    // A screen mode: width and height in pixels and the refresh rate in hertz.
    public struct Resolution
    {
        int m_Width, m_Height, m_RefreshRate;
        public int width { get { return m_Width; } set { m_Width = value; } }
        public int height { get { return m_Height; } set { m_Height = value; } }
        public int refreshRate { get { return m_RefreshRate; } set { m_RefreshRate = value; } }
    }
    public partial struct Color
    {
        public float r, g, b, a;
        public Color(float r, float g, float b, float a) { this.r = r; this.g = g; this.b = b; this.a = a; }
    }
    public partial struct Color32 { public byte r, g, b, a; }
    public struct LayerMask
    {
        int m_Mask;
        public int value { get { return m_Mask; } set { m_Mask = value; } }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern string LayerToName(int layer);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int NameToLayer(string layerName);
    }
    // One glyph of a font's texture (56 bytes, laid out as the engine's); ascent is the font's.
    public struct CharacterInfo
    {
        public int index;
        public Rect uv;
        public Rect vert;
        public float width;
        public int size;
        public FontStyle style;
        public bool flipped;
#pragma warning disable 169
        int ascent;
#pragma warning restore 169
    }
#pragma warning disable 649
    // Laid out as the engine's records: a player index; level prefix, number, type; time stamp,
    // sender, view.
    [StructLayout(LayoutKind.Sequential)]
    public partial struct NetworkPlayer { internal int index; }
    [StructLayout(LayoutKind.Sequential)]
    public partial struct NetworkViewID { internal uint m_LevelPrefix; internal uint m_ID; internal uint m_Type; }
    [StructLayout(LayoutKind.Sequential)]
    public partial struct NetworkMessageInfo
    {
        double m_TimeStamp;
        NetworkPlayer m_Sender;
        NetworkViewID m_ViewID;
        public double timestamp { get { return m_TimeStamp; } }
    }
#pragma warning restore 649
    // One key of a curve, laid out as the engine's key: time, value, in- and out-tangent.
    [StructLayout(LayoutKind.Sequential)]
    public struct Keyframe
    {
        float m_Time;
        float m_Value;
        float m_InTangent;
        float m_OutTangent;

        public Keyframe(float time, float value) { m_Time = time; m_Value = value; m_InTangent = 0; m_OutTangent = 0; }
        public Keyframe(float time, float value, float inTangent, float outTangent)
        {
            m_Time = time; m_Value = value; m_InTangent = inTangent; m_OutTangent = outTangent;
        }
        public float time { get { return m_Time; } set { m_Time = value; } }
        public float value { get { return m_Value; } set { m_Value = value; } }
        public float inTangent { get { return m_InTangent; } set { m_InTangent = value; } }
        public float outTangent { get { return m_OutTangent; } set { m_OutTangent = value; } }
    }
    // One download cache: its name, bytes used and expiry.
    public struct CacheIndex
    {
        public string name;
        public int bytesUsed;
        public int expires;
    }
    public struct GradientColorKey
    {
        public Color color;
        public float time;
        public GradientColorKey(Color color, float time) { this.color = color; this.time = time; }
    }
    public struct GradientAlphaKey
    {
        public float alpha;
        public float time;
        public GradientAlphaKey(float alpha, float time) { this.alpha = alpha; this.time = time; }
    }
    // A layer's state as the animator reports it: seven 32-bit words the engine copies in as a block.
#pragma warning disable 649
    public struct AnimatorStateInfo
    {
        int m_Name, m_Path, m_FullPath;
        float m_NormalizedTime, m_Length;
        int m_Tag, m_Loop;
        public bool IsName(string name)
        {
            int hash = Animator.StringToHash(name);
            return hash == m_FullPath || hash == m_Name || hash == m_Path;
        }
        public int shortNameHash { get { return m_Name; } }
        public int nameHash { get { return m_Path; } }
        public int fullPathHash { get { return m_FullPath; } }
        public float normalizedTime { get { return m_NormalizedTime; } }
        public float length { get { return m_Length; } }
        public int tagHash { get { return m_Tag; } }
        public bool IsTag(string tag) { return Animator.StringToHash(tag) == m_Tag; }
        public bool loop { get { return m_Loop != 0; } }
    }
    // A layer's running transition.
    public struct AnimatorTransitionInfo
    {
        int m_FullPath, m_UserName, m_Name;
        float m_NormalizedTime;
        bool m_AnyState;
        int m_TransitionType;
        public bool IsName(string name) { return Animator.StringToHash(name) == m_Name || Animator.StringToHash(name) == m_FullPath; }
        public bool IsUserName(string name) { return Animator.StringToHash(name) == m_UserName; }
        public int fullPathHash { get { return m_FullPath; } }
        public int nameHash { get { return m_Name; } }
        public int userNameHash { get { return m_UserName; } }
        public float normalizedTime { get { return m_NormalizedTime; } }
        public bool anyState { get { return m_AnyState; } }
        internal bool entry { get { return (m_TransitionType & 2) != 0; } }
        internal bool exit { get { return (m_TransitionType & 4) != 0; } }
    }
    // A clip in play and its blend weight.
    public struct AnimatorClipInfo
    {
        int m_ClipInstanceID;
        float m_Weight;
        internal int clipInstanceID { get { return m_ClipInstanceID; } }
        public AnimationClip clip { get { return m_ClipInstanceID != 0 ? ClipInstanceToScriptingObject(m_ClipInstanceID) : null; } }
        public float weight { get { return m_Weight; } }
        [System.Runtime.CompilerServices.MethodImpl(System.Runtime.CompilerServices.MethodImplOptions.InternalCall)]
        static extern AnimationClip ClipInstanceToScriptingObject(int instanceID);
    }
#pragma warning restore 649
    // The 60-byte vertex of text layout and canvas renderers, laid out as the engine's.
    public struct UIVertex
    {
        public Vector3 position;
        public Vector3 normal;
        public Color32 color;
        public Vector2 uv0;
        public Vector2 uv1;
        public Vector4 tangent;
    }
    // Where a laid-out character starts and how far it advances.
    public struct UICharInfo
    {
        public Vector2 cursorPos;
        public float charWidth;
    }
    // The first character and height of a laid-out line.
    public struct UILineInfo
    {
        public int startCharIdx;
        public int height;
    }
    // A probe that lights a renderer and its share of the blend.
    public struct ReflectionProbeBlendInfo
    {
        public ReflectionProbe probe;
        public float weight;
    }
    public sealed class SerializeField : Attribute {}
    public sealed class HideInInspector : Attribute {}
    public sealed class SerializePrivateVariables : Attribute {}
    public sealed class RPC : Attribute {}
    public sealed class ImageEffectOpaque : Attribute {}
    public sealed class ImageEffectTransformsToLDR : Attribute {}
    public sealed class AssemblyIsEditorAssembly : Attribute {}
    public sealed class SharedBetweenAnimatorsAttribute : Attribute {}
    public partial class Renderer : Component
    {
        public extern bool enabled { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        // The renderer's own copy of its first material, made on first use.
        public extern Material material { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern Material sharedMaterial { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern Material[] materials { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern Material[] sharedMaterials { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern int sortingLayerID { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        // Kept in 16 bits.
        public extern int sortingOrder { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
    }
    // Immediate-mode drawing with the pass a material made current, and the device's matrices.
    public sealed class GL
    {
        public const int LINES = 1;
        public const int TRIANGLES = 4;
        public const int TRIANGLE_STRIP = 5;
        public const int QUADS = 7;

        const MethodImplOptions kCall = MethodImplOptions.InternalCall;
        [MethodImpl(kCall)] public static extern void Vertex3(float x, float y, float z);
        public static void Vertex(Vector3 v) { INTERNAL_CALL_Vertex(ref v); }
        [MethodImpl(kCall)] static extern void INTERNAL_CALL_Vertex(ref Vector3 v);
        public static void Color(Color c) { INTERNAL_CALL_Color(ref c); }
        [MethodImpl(kCall)] static extern void INTERNAL_CALL_Color(ref Color c);
        public static void TexCoord(Vector3 v) { INTERNAL_CALL_TexCoord(ref v); }
        [MethodImpl(kCall)] static extern void INTERNAL_CALL_TexCoord(ref Vector3 v);
        [MethodImpl(kCall)] public static extern void TexCoord2(float x, float y);
        [MethodImpl(kCall)] public static extern void TexCoord3(float x, float y, float z);
        [MethodImpl(kCall)] public static extern void MultiTexCoord2(int unit, float x, float y);
        [MethodImpl(kCall)] public static extern void MultiTexCoord3(int unit, float x, float y, float z);
        public static void MultiTexCoord(int unit, Vector3 v) { INTERNAL_CALL_MultiTexCoord(unit, ref v); }
        [MethodImpl(kCall)] static extern void INTERNAL_CALL_MultiTexCoord(int unit, ref Vector3 v);
        [MethodImpl(kCall)] public static extern void Begin(int mode);
        [MethodImpl(kCall)] public static extern void End();
        // A projection over 0..1 in both axes.
        [MethodImpl(kCall)] public static extern void LoadOrtho();
        [MethodImpl(kCall)] public static extern void LoadPixelMatrix();
        public static void LoadPixelMatrix(float left, float right, float bottom, float top)
        {
            LoadPixelMatrixArgs(left, right, bottom, top);
        }
        [MethodImpl(kCall)] static extern void LoadPixelMatrixArgs(float left, float right, float bottom, float top);
        public static void Viewport(Rect pixelRect) { INTERNAL_CALL_Viewport(ref pixelRect); }
        [MethodImpl(kCall)] static extern void INTERNAL_CALL_Viewport(ref Rect pixelRect);
        public static void LoadProjectionMatrix(Matrix4x4 mat) { INTERNAL_CALL_LoadProjectionMatrix(ref mat); }
        [MethodImpl(kCall)] static extern void INTERNAL_CALL_LoadProjectionMatrix(ref Matrix4x4 mat);
        [MethodImpl(kCall)] public static extern void LoadIdentity();
        public static Matrix4x4 modelview
        {
            get { Matrix4x4 value; INTERNAL_get_modelview(out value); return value; }
            set { INTERNAL_set_modelview(ref value); }
        }
        [MethodImpl(kCall)] static extern void INTERNAL_get_modelview(out Matrix4x4 value);
        [MethodImpl(kCall)] static extern void INTERNAL_set_modelview(ref Matrix4x4 value);
        public static void MultMatrix(Matrix4x4 mat) { INTERNAL_CALL_MultMatrix(ref mat); }
        [MethodImpl(kCall)] static extern void INTERNAL_CALL_MultMatrix(ref Matrix4x4 mat);
        [MethodImpl(kCall)] public static extern void PushMatrix();
        [MethodImpl(kCall)] public static extern void PopMatrix();
        public static Matrix4x4 GetGPUProjectionMatrix(Matrix4x4 proj, bool renderIntoTexture)
        {
            return INTERNAL_CALL_GetGPUProjectionMatrix(ref proj, renderIntoTexture);
        }
        [MethodImpl(kCall)] static extern Matrix4x4 INTERNAL_CALL_GetGPUProjectionMatrix(ref Matrix4x4 proj, bool renderIntoTexture);
        public static extern bool wireframe { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        public static extern bool sRGBWrite { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        public static extern bool invertCulling { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        [MethodImpl(kCall)] public static extern void SetRevertBackfacing(bool revertBackFaces);
        public static void Clear(bool clearDepth, bool clearColor, Color backgroundColor, float depth)
        {
            INTERNAL_CALL_Internal_Clear(clearDepth, clearColor, ref backgroundColor, depth);
        }
        public static void Clear(bool clearDepth, bool clearColor, Color backgroundColor)
        {
            Clear(clearDepth, clearColor, backgroundColor, 1.0f);
        }
        [MethodImpl(kCall)] static extern void INTERNAL_CALL_Internal_Clear(bool clearDepth, bool clearColor, ref Color backgroundColor, float depth);
        [MethodImpl(kCall)] public static extern void ClearWithSkybox(bool clearDepth, Camera camera);
        [MethodImpl(kCall)] public static extern void InvalidateState();
        [MethodImpl(kCall)] public static extern void IssuePluginEvent(int eventID);
    }
    public class Font : Object
    {
        const MethodImplOptions kCall = MethodImplOptions.InternalCall;
        public Font() { Internal_CreateFont(this, null); }
        public Font(string name) { Internal_CreateFont(this, name); }
        Font(string[] names, int size) { Internal_CreateDynamicFont(this, names, size); }
        public static Font CreateDynamicFontFromOSFont(string fontname, int size)
        {
            return new Font(new string[] { fontname }, size);
        }
        public static Font CreateDynamicFontFromOSFont(string[] fontnames, int size)
        {
            return new Font(fontnames, size);
        }
        [MethodImpl(kCall)] public static extern string[] GetOSInstalledFontNames();
        [MethodImpl(kCall)] static extern void Internal_CreateFont(Font self, string name);
        [MethodImpl(kCall)] static extern void Internal_CreateDynamicFont(Font self, string[] names, int size);
        public extern Material material { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        [MethodImpl(kCall)] public extern bool HasCharacter(char c);
        public extern string[] fontNames { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        public extern CharacterInfo[] characterInfo { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        [MethodImpl(kCall)]
        public extern void RequestCharactersInTexture(string characters, int size = 0, FontStyle style = FontStyle.Normal);
        [MethodImpl(kCall)]
        public extern bool GetCharacterInfo(char ch, out CharacterInfo info, int size = 0, FontStyle style = FontStyle.Normal);
        public extern bool dynamic { [MethodImpl(kCall)] get; }
        public extern int ascent { [MethodImpl(kCall)] get; }
        public extern int lineHeight { [MethodImpl(kCall)] get; }
        public extern int fontSize { [MethodImpl(kCall)] get; }
        // Raised when a font's glyph texture was rebuilt: text laid out before points into the old one.
        public static event System.Action<Font> textureRebuilt;
        internal static void InvokeTextureRebuilt_Internal(Font font)
        {
            System.Action<Font> handler = textureRebuilt;
            if (handler != null)
                handler(font);
        }
    }
    // What a character controller's move touched, filled by the engine for OnControllerColliderHit.
    public class ControllerColliderHit
    {
#pragma warning disable 649
        internal CharacterController m_Controller;
        internal Collider m_Collider;
        internal Vector3 m_Point;
        internal Vector3 m_Normal;
        internal Vector3 m_MoveDirection;
        internal float m_MoveLength;
        internal int m_Push;
#pragma warning restore 649
        public CharacterController controller { get { return m_Controller; } }
        public Collider collider { get { return m_Collider; } }
        public GameObject gameObject { get { return m_Collider != null ? m_Collider.gameObject : null; } }
        public Vector3 point { get { return m_Point; } }
        public Vector3 normal { get { return m_Normal; } }
        public Vector3 moveDirection { get { return m_MoveDirection; } }
        public float moveLength { get { return m_MoveLength; } }
    }
    // One game of the master server's host list; the engine fills the fields.
    public sealed class HostData
    {
#pragma warning disable 649
        int m_Nat;
        string m_GameType;
        string m_GameName;
        int m_ConnectedPlayers;
        int m_PlayerLimit;
        string[] m_IP;
        int m_Port;
        bool m_PasswordProtected;
        string m_Comment;
        string m_GUID;
#pragma warning restore 649
        public bool useNat { get { return m_Nat != 0; } set { m_Nat = value ? 1 : 0; } }
        public string gameType { get { return m_GameType; } set { m_GameType = value; } }
        public string gameName { get { return m_GameName; } set { m_GameName = value; } }
        public int connectedPlayers { get { return m_ConnectedPlayers; } set { m_ConnectedPlayers = value; } }
        public int playerLimit { get { return m_PlayerLimit; } set { m_PlayerLimit = value; } }
        public string[] ip { get { return m_IP; } set { m_IP = value; } }
        public int port { get { return m_Port; } set { m_Port = value; } }
        public bool passwordProtected { get { return m_PasswordProtected; } set { m_PasswordProtected = value; } }
        public string comment { get { return m_Comment; } set { m_Comment = value; } }
        public string guid { get { return m_GUID; } set { m_GUID = value; } }
    }
    // The engine's packer for the length of one OnSerializeNetworkView call; zero afterwards.
    public class BitStream
    {
#pragma warning disable 649
        internal IntPtr m_Ptr;
#pragma warning restore 649
        [MethodImpl(MethodImplOptions.InternalCall)] extern void Serializeb(ref int value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void Serializec(ref char value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void Serializes(ref short value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void Serializei(ref int value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void Serializef(ref float value, float maxDelta);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_CALL_Serializeq(ref Quaternion value, float maxDelta);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_CALL_Serializev(ref Vector3 value, float maxDelta);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_CALL_Serializen(ref NetworkViewID value);
        public void Serialize(ref bool value)
        {
            int number = value ? 1 : 0;
            Serializeb(ref number);
            value = number != 0;
        }
        public void Serialize(ref char value) { Serializec(ref value); }
        public void Serialize(ref short value) { Serializes(ref value); }
        public void Serialize(ref int value) { Serializei(ref value); }
        public void Serialize(ref float value) { Serializef(ref value, 0.00001F); }
        public void Serialize(ref float value, float maxDelta) { Serializef(ref value, maxDelta); }
        public void Serialize(ref Quaternion value) { INTERNAL_CALL_Serializeq(ref value, 0.00001F); }
        public void Serialize(ref Quaternion value, float maxDelta) { INTERNAL_CALL_Serializeq(ref value, maxDelta); }
        public void Serialize(ref Vector3 value) { INTERNAL_CALL_Serializev(ref value, 0.00001F); }
        public void Serialize(ref Vector3 value, float maxDelta) { INTERNAL_CALL_Serializev(ref value, maxDelta); }
        public void Serialize(ref NetworkPlayer value)
        {
            int index = value.index;
            Serializei(ref index);
            value.index = index;
        }
        public void Serialize(ref NetworkViewID viewID) { INTERNAL_CALL_Serializen(ref viewID); }
        public extern bool isReading { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern bool isWriting { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void Serialize(ref string value);
    }
    public enum VerticalWrapMode { Truncate = 0, Overflow = 1 }
    public enum HorizontalWrapMode { Wrap = 0, Overflow = 1 }
    // What a text generator lays out with.
    public struct TextGenerationSettings
    {
        public Font font;
        public Color color;
        public int fontSize;
        public float lineSpacing;
        public bool richText;
        public FontStyle fontStyle;
        public bool resizeTextForBestFit;
        public int resizeTextMinSize;
        public int resizeTextMaxSize;
        public TextAnchor textAnchor;
        public VerticalWrapMode verticalOverflow;
        public HorizontalWrapMode horizontalOverflow;
        public Vector2 generationExtents;
        public Vector2 pivot;
        public bool generateOutOfBounds;
        public bool updateBounds;
    }
    // Lays a text out for a rectangle into vertex, character and line records, held natively.
    public sealed class TextGenerator : System.IDisposable
    {
        const MethodImplOptions kCall = MethodImplOptions.InternalCall;
#pragma warning disable 649
        internal IntPtr m_Ptr;
#pragma warning restore 649
        public TextGenerator() { Init(); }
        ~TextGenerator() { Dispose_cpp(); }
        public void Dispose() { Dispose_cpp(); System.GC.SuppressFinalize(this); }
        [MethodImpl(kCall)] extern void Init();
        [MethodImpl(kCall)] extern void Dispose_cpp();
        public bool Populate(string str, TextGenerationSettings settings)
        {
            return Populate_Internal_cpp(str, settings.font, settings.color, settings.fontSize, settings.lineSpacing,
                                         settings.fontStyle, settings.richText, settings.resizeTextForBestFit,
                                         settings.resizeTextMinSize, settings.resizeTextMaxSize,
                                         settings.verticalOverflow, settings.horizontalOverflow, settings.updateBounds,
                                         settings.textAnchor, settings.generationExtents.x,
                                         settings.generationExtents.y, settings.pivot.x, settings.pivot.y,
                                         settings.generateOutOfBounds);
        }
        bool Populate_Internal_cpp(string str, Font font, Color color, int fontSize, float lineSpacing,
                                   FontStyle style, bool richText, bool resizeTextForBestFit, int resizeTextMinSize,
                                   int resizeTextMaxSize, VerticalWrapMode verticalOverFlow,
                                   HorizontalWrapMode horizontalOverflow, bool updateBounds, TextAnchor anchor,
                                   float extentsX, float extentsY, float pivotX, float pivotY,
                                   bool generateOutOfBounds)
        {
            return INTERNAL_CALL_Populate_Internal_cpp(this, str, font, ref color, fontSize, lineSpacing, style,
                                                       richText, resizeTextForBestFit, resizeTextMinSize,
                                                       resizeTextMaxSize, verticalOverFlow, horizontalOverflow,
                                                       updateBounds, anchor, extentsX, extentsY, pivotX, pivotY,
                                                       generateOutOfBounds);
        }
        [MethodImpl(kCall)]
        static extern bool INTERNAL_CALL_Populate_Internal_cpp(TextGenerator self, string str, Font font, ref Color color,
            int fontSize, float lineSpacing, FontStyle style, bool richText, bool resizeTextForBestFit,
            int resizeTextMinSize, int resizeTextMaxSize, VerticalWrapMode verticalOverFlow,
            HorizontalWrapMode horizontalOverflow, bool updateBounds, TextAnchor anchor, float extentsX,
            float extentsY, float pivotX, float pivotY, bool generateOutOfBounds);
        public extern Rect rectExtents { [MethodImpl(kCall)] get; }
        public extern int vertexCount { [MethodImpl(kCall)] get; }
        public extern int characterCount { [MethodImpl(kCall)] get; }
        public extern int lineCount { [MethodImpl(kCall)] get; }
        public extern int fontSizeUsedForBestFit { [MethodImpl(kCall)] get; }
        [MethodImpl(kCall)] extern void GetVerticesInternal(object vertices);
        [MethodImpl(kCall)] public extern UIVertex[] GetVerticesArray();
        [MethodImpl(kCall)] extern void GetCharactersInternal(object characters);
        [MethodImpl(kCall)] public extern UICharInfo[] GetCharactersArray();
        [MethodImpl(kCall)] extern void GetLinesInternal(object lines);
        [MethodImpl(kCall)] public extern UILineInfo[] GetLinesArray();
        public void GetVertices(System.Collections.Generic.List<UIVertex> vertices) { GetVerticesInternal(vertices); }
        public void GetCharacters(System.Collections.Generic.List<UICharInfo> characters) { GetCharactersInternal(characters); }
        public void GetLines(System.Collections.Generic.List<UILineInfo> lines) { GetLinesInternal(lines); }
        public System.Collections.Generic.IList<UIVertex> verts { get { var list = new System.Collections.Generic.List<UIVertex>(); GetVertices(list); return list; } }
        public System.Collections.Generic.IList<UICharInfo> characters { get { var list = new System.Collections.Generic.List<UICharInfo>(); GetCharacters(list); return list; } }
        public System.Collections.Generic.IList<UILineInfo> lines { get { var list = new System.Collections.Generic.List<UILineInfo>(); GetLines(list); return list; } }
    }
    public sealed class AnimationCurve
    {
        internal IntPtr m_Ptr;
        public AnimationCurve(params Keyframe[] keys) { Init(keys); }
        public AnimationCurve() { Init(null); }
        ~AnimationCurve() { Cleanup(); }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void Init(Keyframe[] keys);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void Cleanup();
        [MethodImpl(MethodImplOptions.InternalCall)] public extern float Evaluate(float time);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern int AddKey(float time, float value);
        public int AddKey(Keyframe key) { return INTERNAL_CALL_AddKey_Internal(this, ref key); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int INTERNAL_CALL_AddKey_Internal(AnimationCurve self, ref Keyframe key);
        public int MoveKey(int index, Keyframe key) { return INTERNAL_CALL_MoveKey(this, index, ref key); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int INTERNAL_CALL_MoveKey(AnimationCurve self, int index, ref Keyframe key);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void RemoveKey(int index);
        public Keyframe this[int index] { get { return GetKey_Internal(index); } }
        public extern int length { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void SetKeys(Keyframe[] keys);
        [MethodImpl(MethodImplOptions.InternalCall)] extern Keyframe GetKey_Internal(int index);
        [MethodImpl(MethodImplOptions.InternalCall)] extern Keyframe[] GetKeys();
        public Keyframe[] keys { get { return GetKeys(); } set { SetKeys(value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void SmoothTangents(int index, float weight);
        public extern WrapMode preWrapMode
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public extern WrapMode postWrapMode
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
    }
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

        // The colour at time, which is clamped to [0, 1].
        [MethodImpl(MethodImplOptions.InternalCall)] public extern Color Evaluate(float time);
        public extern GradientColorKey[] colorKeys
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public extern GradientAlphaKey[] alphaKeys
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        // Both sets, or neither when one of the arrays is refused.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetKeys(GradientColorKey[] colorKeys, GradientAlphaKey[] alphaKeys);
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
    // An order-2 probe: nine coefficients of red, then of green, then of blue.
    public struct SphericalHarmonicsL2
    {
        // Read and written through the indexer, by offset from the first.
#pragma warning disable 169
        float shr0, shr1, shr2, shr3, shr4, shr5, shr6, shr7, shr8;
        float shg0, shg1, shg2, shg3, shg4, shg5, shg6, shg7, shg8;
        float shb0, shb1, shb2, shb3, shb4, shb5, shb6, shb7, shb8;
#pragma warning restore 169

        public unsafe float this[int rgb, int coefficient]
        {
            get
            {
                if (rgb < 0 || rgb > 2 || coefficient < 0 || coefficient > 8)
                    throw new IndexOutOfRangeException("Invalid index!");
                fixed (float* first = &shr0) return first[rgb * 9 + coefficient];
            }
            set
            {
                if (rgb < 0 || rgb > 2 || coefficient < 0 || coefficient > 8)
                    throw new IndexOutOfRangeException("Invalid index!");
                fixed (float* first = &shr0) first[rgb * 9 + coefficient] = value;
            }
        }

        public void Clear() { INTERNAL_CALL_ClearInternal(ref this); }
        public void AddAmbientLight(Color color) { INTERNAL_CALL_AddAmbientLightInternal(ref color, ref this); }
        public void AddDirectionalLight(Vector3 direction, Color color)
        {
            INTERNAL_CALL_AddDirectionalLightInternal(ref direction, ref color, ref this);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_ClearInternal(ref SphericalHarmonicsL2 sh);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_AddAmbientLightInternal(ref Color color, ref SphericalHarmonicsL2 sh);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_AddDirectionalLightInternal(ref Vector3 direction, ref Color color,
                                                                     ref SphericalHarmonicsL2 sh);
    }
}

namespace OrvexEngine.Rendering
{
    // A camera's own render textures; CurrentActive is the target set last.
    public enum BuiltinRenderTextureType
    {
        None = 0, CurrentActive = 1, CameraTarget = 2, Depth = 3, DepthNormals = 4, PrepassNormalsSpec = 7,
        PrepassLight = 8, PrepassLightSpec = 9, GBuffer0 = 10, GBuffer1 = 11, GBuffer2 = 12, GBuffer3 = 13,
        Reflections = 14
    }

    // A render target as a command buffer names it: a built-in one, a temporary texture by name ID,
    // or a texture object.
    public struct RenderTargetIdentifier
    {
        internal int m_Type;
        internal int m_NameID;
        internal int m_InstanceID;

        public RenderTargetIdentifier(BuiltinRenderTextureType type)
        {
            m_Type = (int)type;
            m_NameID = -1;
            m_InstanceID = 0;
        }
        public RenderTargetIdentifier(int nameID)
        {
            m_Type = 0;
            m_NameID = nameID;
            m_InstanceID = 0;
        }
        public RenderTargetIdentifier(Texture texture)
        {
            m_Type = 15;
            m_NameID = -1;
            m_InstanceID = texture != null ? texture.GetInstanceID() : 0;
        }
        public static implicit operator RenderTargetIdentifier(BuiltinRenderTextureType type)
        {
            return new RenderTargetIdentifier(type);
        }
        public static implicit operator RenderTargetIdentifier(int nameID) { return new RenderTargetIdentifier(nameID); }
        public static implicit operator RenderTargetIdentifier(Texture texture) { return new RenderTargetIdentifier(texture); }
    }

    // Rendering commands recorded for a camera to run later; m_Ptr, its first field, holds one
    // reference to the native buffer.
    public sealed class CommandBuffer : IDisposable
    {
        internal IntPtr m_Ptr;

        public CommandBuffer() { InitBuffer(this); }
        ~CommandBuffer() { ReleaseBuffer(); }
        public void Dispose()
        {
            ReleaseBuffer();
            GC.SuppressFinalize(this);
        }
        public void Release() { Dispose(); }

        public extern string name
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public extern int sizeInBytes { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void Clear();

        public void DrawMesh(Mesh mesh, Matrix4x4 matrix, Material material, int submeshIndex, int shaderPass,
                             MaterialPropertyBlock properties)
        {
            INTERNAL_CALL_DrawMesh(this, mesh, ref matrix, material, submeshIndex, shaderPass, properties);
        }
        public void DrawMesh(Mesh mesh, Matrix4x4 matrix, Material material)
        {
            DrawMesh(mesh, matrix, material, 0, -1, null);
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void DrawRenderer(Renderer renderer, Material material, int submeshIndex, int shaderPass);

        public void SetRenderTarget(RenderTargetIdentifier rt) { SetRenderTarget_Single(ref rt); }
        public void SetRenderTarget(RenderTargetIdentifier color, RenderTargetIdentifier depth)
        {
            SetRenderTarget_ColDepth(ref color, ref depth);
        }
        public void SetRenderTarget(RenderTargetIdentifier[] colors, RenderTargetIdentifier depth)
        {
            SetRenderTarget_Multiple(colors, ref depth);
        }
        public void Blit(Texture source, RenderTargetIdentifier dest) { Blit_Texture(source, ref dest, null, -1); }
        public void Blit(Texture source, RenderTargetIdentifier dest, Material mat, int pass)
        {
            Blit_Texture(source, ref dest, mat, pass);
        }
        public void Blit(RenderTargetIdentifier source, RenderTargetIdentifier dest, Material mat, int pass)
        {
            Blit_Identifier(ref source, ref dest, mat, pass);
        }
        // depthBuffer: bits of depth (0, 16, or 24 with stencil); filter and readWrite as the engine's.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void GetTemporaryRT(int nameID, int width, int height, int depthBuffer, int filter,
                                          RenderTextureFormat format, int readWrite, int antiAliasing);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void ReleaseTemporaryRT(int nameID);
        public void ClearRenderTarget(bool clearDepth, bool clearColor, Color backgroundColor, float depth)
        {
            INTERNAL_CALL_ClearRenderTarget(this, clearDepth, clearColor, ref backgroundColor, depth);
        }
        public void ClearRenderTarget(bool clearDepth, bool clearColor, Color backgroundColor)
        {
            ClearRenderTarget(clearDepth, clearColor, backgroundColor, 1.0f);
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetGlobalFloat(int nameID, float value);
        public void SetGlobalVector(int nameID, Vector4 value) { INTERNAL_CALL_SetGlobalVector(this, nameID, ref value); }
        public void SetGlobalColor(int nameID, Color value) { INTERNAL_CALL_SetGlobalColor(this, nameID, ref value); }
        public void SetGlobalMatrix(int nameID, Matrix4x4 value) { INTERNAL_CALL_SetGlobalMatrix(this, nameID, ref value); }
        public void SetGlobalTexture(int nameID, RenderTargetIdentifier value) { SetGlobalTexture_Impl(nameID, ref value); }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void InitBuffer(CommandBuffer buf);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void ReleaseBuffer();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_DrawMesh(CommandBuffer self, Mesh mesh, ref Matrix4x4 matrix, Material material,
                                                  int submeshIndex, int shaderPass, MaterialPropertyBlock properties);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void SetRenderTarget_Single(ref RenderTargetIdentifier rt);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void SetRenderTarget_ColDepth(ref RenderTargetIdentifier color, ref RenderTargetIdentifier depth);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void SetRenderTarget_Multiple(RenderTargetIdentifier[] color, ref RenderTargetIdentifier depth);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void Blit_Texture(Texture source, ref RenderTargetIdentifier dest, Material mat, int pass);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void Blit_Identifier(ref RenderTargetIdentifier source, ref RenderTargetIdentifier dest, Material mat,
                                    int pass);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_ClearRenderTarget(CommandBuffer self, bool clearDepth, bool clearColor,
                                                           ref Color backgroundColor, float depth);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_SetGlobalVector(CommandBuffer self, int nameID, ref Vector4 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_SetGlobalColor(CommandBuffer self, int nameID, ref Color value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_SetGlobalMatrix(CommandBuffer self, int nameID, ref Matrix4x4 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void SetGlobalTexture_Impl(int nameID, ref RenderTargetIdentifier rt);
    }
}

namespace OrvexEngine.Serialization
{
    public class FormerlySerializedAsAttribute : Attribute {}
}
