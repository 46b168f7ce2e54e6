// Drawing at once and render targets from scripts, and the load and store actions of a render buffer.
using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace OrvexEngine
{
    public enum RenderBufferLoadAction { Load = 0, Clear = 1, DontCare = 2 }
    public enum RenderBufferStoreAction { Store = 0, Resolve = 1, StoreAndResolve = 2, DontCare = 3 }

    internal struct RenderBufferHelper
    {
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern int GetLoadAction(out RenderBuffer b);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void SetLoadAction(out RenderBuffer b, int a);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern int GetStoreAction(out RenderBuffer b);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void SetStoreAction(out RenderBuffer b, int a);
    }

    // The records the queued and screen-space draws pass; their layouts are checked on the native side.
    [StructLayout(LayoutKind.Sequential)]
    internal struct Internal_DrawMeshTRArguments
    {
        public int layer;
        public int submeshIndex;
        public Quaternion rotation;
        public Vector3 position;
        public int castShadows;
        public int receiveShadows;
    }
    [StructLayout(LayoutKind.Sequential)]
    internal struct Internal_DrawMeshMatrixArguments
    {
        public int layer;
        public int submeshIndex;
        public Matrix4x4 matrix;
        public int castShadows;
        public int receiveShadows;
    }
    [StructLayout(LayoutKind.Sequential)]
    internal struct InternalDrawTextureArguments
    {
        public Rect screenRect;
        public Texture texture;
        public Rect sourceRect;
        public int leftBorder;
        public int rightBorder;
        public int topBorder;
        public int bottomBorder;
        public Color32 color;
        public Material mat;
    }

    public sealed class Graphics
    {
        const MethodImplOptions kCall = MethodImplOptions.InternalCall;

        // Meshes drawn in the next rendering without a game object: by every camera of the frame,
        // or by one camera only. The block is copied: changing it afterwards leaves the queued draw.
        public static void DrawMesh(Mesh mesh, Vector3 position, Quaternion rotation, Material material, int layer,
                                    Camera camera, int submeshIndex, MaterialPropertyBlock properties,
                                    bool castShadows, bool receiveShadows)
        {
            Internal_DrawMeshTRArguments arguments = new Internal_DrawMeshTRArguments();
            arguments.layer = layer;
            arguments.submeshIndex = submeshIndex;
            arguments.rotation = rotation;
            arguments.position = position;
            arguments.castShadows = castShadows ? 1 : 0;
            arguments.receiveShadows = receiveShadows ? 1 : 0;
            Internal_DrawMeshTR(ref arguments, properties, material, mesh, camera);
        }
        public static void DrawMesh(Mesh mesh, Vector3 position, Quaternion rotation, Material material, int layer)
        {
            DrawMesh(mesh, position, rotation, material, layer, null, 0, null, true, true);
        }
        public static void DrawMesh(Mesh mesh, Matrix4x4 matrix, Material material, int layer, Camera camera,
                                    int submeshIndex, MaterialPropertyBlock properties, bool castShadows,
                                    bool receiveShadows)
        {
            Internal_DrawMeshMatrixArguments arguments = new Internal_DrawMeshMatrixArguments();
            arguments.layer = layer;
            arguments.submeshIndex = submeshIndex;
            arguments.matrix = matrix;
            arguments.castShadows = castShadows ? 1 : 0;
            arguments.receiveShadows = receiveShadows ? 1 : 0;
            Internal_DrawMeshMatrix(ref arguments, properties, material, mesh, camera);
        }
        public static void DrawMesh(Mesh mesh, Matrix4x4 matrix, Material material, int layer)
        {
            DrawMesh(mesh, matrix, material, layer, null, 0, null, true, true);
        }
        [MethodImpl(kCall)]
        extern static void Internal_DrawMeshTR(ref Internal_DrawMeshTRArguments arguments,
                                               MaterialPropertyBlock properties, Material material, Mesh mesh,
                                               Camera camera);
        [MethodImpl(kCall)]
        extern static void Internal_DrawMeshMatrix(ref Internal_DrawMeshMatrixArguments arguments,
                                                   MaterialPropertyBlock properties, Material material, Mesh mesh,
                                                   Camera camera);

        // Draws now with the pass the last Material.SetPass made current.
        public static void DrawMeshNow(Mesh mesh, Vector3 position, Quaternion rotation) { DrawMeshNow(mesh, position, rotation, -1); }
        public static void DrawMeshNow(Mesh mesh, Vector3 position, Quaternion rotation, int materialIndex)
        {
            INTERNAL_CALL_Internal_DrawMeshNow1(mesh, ref position, ref rotation, materialIndex);
        }
        public static void DrawMeshNow(Mesh mesh, Matrix4x4 matrix) { DrawMeshNow(mesh, matrix, -1); }
        public static void DrawMeshNow(Mesh mesh, Matrix4x4 matrix, int materialIndex)
        {
            INTERNAL_CALL_Internal_DrawMeshNow2(mesh, ref matrix, materialIndex);
        }
        [MethodImpl(kCall)] static extern void INTERNAL_CALL_Internal_DrawMeshNow1(Mesh mesh, ref Vector3 position, ref Quaternion rotation, int materialIndex);
        [MethodImpl(kCall)] static extern void INTERNAL_CALL_Internal_DrawMeshNow2(Mesh mesh, ref Matrix4x4 matrix, int materialIndex);
        [MethodImpl(kCall)] public static extern void DrawProcedural(MeshTopology topology, int vertexCount, int instanceCount);
        [MethodImpl(kCall)] public static extern void DrawProceduralIndirect(MeshTopology topology, ComputeBuffer bufferWithArgs, int argsOffset);

        // A screen-space texture in pixels, nine-sliced by the borders; a null material draws with
        // the GUI texture shader, the colour tinting at 0.5 for as-is.
        public static void DrawTexture(Rect screenRect, Texture texture, Rect sourceRect, int leftBorder,
                                       int rightBorder, int topBorder, int bottomBorder, Color color, Material mat)
        {
            InternalDrawTextureArguments arguments = new InternalDrawTextureArguments();
            arguments.screenRect = screenRect;
            arguments.texture = texture;
            arguments.sourceRect = sourceRect;
            arguments.leftBorder = leftBorder;
            arguments.rightBorder = rightBorder;
            arguments.topBorder = topBorder;
            arguments.bottomBorder = bottomBorder;
            arguments.color = ToColor32(color);
            arguments.mat = mat;
            DrawTexture(ref arguments);
        }
        public static void DrawTexture(Rect screenRect, Texture texture, int leftBorder, int rightBorder,
                                       int topBorder, int bottomBorder, Material mat)
        {
            DrawTexture(screenRect, texture, new Rect(0, 0, 1, 1), leftBorder, rightBorder, topBorder, bottomBorder,
                        new Color(0.5f, 0.5f, 0.5f, 0.5f), mat);
        }
        public static void DrawTexture(Rect screenRect, Texture texture)
        {
            DrawTexture(screenRect, texture, 0, 0, 0, 0, null);
        }
        static byte ToByte(float c) { return (byte)(c <= 0 ? 0 : c >= 1 ? 255 : c * 255 + 0.5f); }
        static Color32 ToColor32(Color c)
        {
            Color32 result;
            result.r = ToByte(c.r);
            result.g = ToByte(c.g);
            result.b = ToByte(c.b);
            result.a = ToByte(c.a);
            return result;
        }
        [MethodImpl(kCall)] static extern void DrawTexture(ref InternalDrawTextureArguments arguments);
        // Full-screen copies: with the blit-copy material, or with a material's pass (-1 for every
        // pass); a null source copies the current camera's part of the screen.
        [MethodImpl(kCall)] public static extern void Blit(Texture source, RenderTexture dest);
        public static void Blit(Texture source, RenderTexture dest, Material mat, int pass = -1)
        {
            Internal_BlitMaterial(source, dest, mat, pass, true);
        }
        public static void Blit(Texture source, Material mat, int pass = -1)
        {
            Internal_BlitMaterial(source, null, mat, pass, false);
        }
        [MethodImpl(kCall)] static extern void Internal_BlitMaterial(Texture source, RenderTexture dest, Material mat, int pass, bool setRT);
        // One pass a material pass, each tap's offset in texels on a texture coordinate set of its own.
        public static void BlitMultiTap(Texture source, RenderTexture dest, Material mat, params Vector2[] offsets)
        {
            Internal_BlitMultiTap(source, dest, mat, offsets);
        }
        [MethodImpl(kCall)] static extern void Internal_BlitMultiTap(Texture source, RenderTexture dest, Material mat, Vector2[] offsets);
        // Runs the buffer's commands now; the temporary textures it asks for live until it returns.
        [MethodImpl(kCall)] public static extern void ExecuteCommandBuffer(OrvexEngine.Rendering.CommandBuffer buffer);

        public static void SetRenderTarget(RenderTexture rt)
        {
            if (rt == null)
                Internal_SetNullRT();
            else
                SetRenderTarget(rt.colorBuffer, rt.depthBuffer);
        }
        public static void SetRenderTarget(RenderBuffer colorBuffer, RenderBuffer depthBuffer)
        {
            Internal_SetRTSimple(out colorBuffer, out depthBuffer, 0, (int)CubemapFace.PositiveX - 1);
        }
        public static void SetRenderTarget(RenderBuffer[] colorBuffers, RenderBuffer depthBuffer)
        {
            Internal_SetMRTSimple(colorBuffers, out depthBuffer, 0, -1);
        }
        public static RenderBuffer activeColorBuffer { get { RenderBuffer b; GetActiveColorBuffer(out b); return b; } }
        public static RenderBuffer activeDepthBuffer { get { RenderBuffer b; GetActiveDepthBuffer(out b); return b; } }
        [MethodImpl(kCall)] static extern void Internal_SetNullRT();
        [MethodImpl(kCall)] static extern void Internal_SetRTFullSetup(out RenderBuffer colorBuffer, out RenderBuffer depthBuffer, int mip, int face, int colorLoad, int colorStore, int depthLoad, int depthStore);
        [MethodImpl(kCall)] static extern void Internal_SetRTSimple(out RenderBuffer colorBuffer, out RenderBuffer depthBuffer, int mip, int face);
        [MethodImpl(kCall)] static extern void Internal_SetMRTFullSetup(RenderBuffer[] colorBuffers, out RenderBuffer depthBuffer, int mip, int face, RenderBufferLoadAction[] colorLoads, RenderBufferStoreAction[] colorStores, int depthLoad, int depthStore);
        [MethodImpl(kCall)] static extern void Internal_SetMRTSimple(RenderBuffer[] colorBuffers, out RenderBuffer depthBuffer, int mip, int face);
        [MethodImpl(kCall)] static extern void GetActiveColorBuffer(out RenderBuffer res);
        [MethodImpl(kCall)] static extern void GetActiveDepthBuffer(out RenderBuffer res);
        [MethodImpl(kCall)] public static extern void ClearRandomWriteTargets();
        public static void SetRandomWriteTarget(int index, RenderTexture uav) { Internal_SetRandomWriteTargetRT(index, uav); }
        public static void SetRandomWriteTarget(int index, ComputeBuffer uav) { Internal_SetRandomWriteTargetBuffer(index, uav); }
        [MethodImpl(kCall)] static extern void Internal_SetRandomWriteTargetRT(int index, RenderTexture uav);
        [MethodImpl(kCall)] static extern void Internal_SetRandomWriteTargetBuffer(int index, ComputeBuffer uav);
        [MethodImpl(kCall)] public static extern void SetupVertexLights(Light[] lights);
    }

    // A line through points, its width and colour running from start to end.
    public sealed class LineRenderer : Renderer
    {
        public void SetWidth(float start, float end) { INTERNAL_CALL_SetWidth(this, start, end); }
        public void SetColors(Color start, Color end) { INTERNAL_CALL_SetColors(this, ref start, ref end); }
        public void SetVertexCount(int count) { INTERNAL_CALL_SetVertexCount(this, count); }
        public void SetPosition(int index, Vector3 position) { INTERNAL_CALL_SetPosition(this, index, ref position); }
        public extern bool useWorldSpace { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_SetWidth(LineRenderer self, float start, float end);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_SetColors(LineRenderer self, ref Color start, ref Color end);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_SetVertexCount(LineRenderer self, int count);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_SetPosition(LineRenderer self, int index, ref Vector3 position);
    }
}
