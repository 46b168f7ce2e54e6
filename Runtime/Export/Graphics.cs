// Drawing at once and render targets from scripts, and the load and store actions of a render buffer.
using System;
using System.Runtime.CompilerServices;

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

    public sealed class Graphics
    {
        const MethodImplOptions kCall = MethodImplOptions.InternalCall;

        // Meshes drawn in the next rendering without a game object: by every camera of the frame,
        // or by one camera only.
        public static void DrawMesh(Mesh mesh, Matrix4x4 matrix, Material material, int layer, Camera camera,
                                    int submeshIndex, MaterialPropertyBlock properties, bool castShadows,
                                    bool receiveShadows)
        {
            Internal_DrawMeshMatrix(ref matrix, mesh, material, layer, camera, submeshIndex, properties,
                                    castShadows, receiveShadows);
        }
        public static void DrawMesh(Mesh mesh, Matrix4x4 matrix, Material material, int layer)
        {
            DrawMesh(mesh, matrix, material, layer, null, 0, null, true, true);
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern static void Internal_DrawMeshMatrix(ref Matrix4x4 matrix, Mesh mesh, Material material, int layer,
                                                   Camera camera, int submeshIndex,
                                                   MaterialPropertyBlock properties, bool castShadows,
                                                   bool receiveShadows);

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
