// The renderers' placement, shadows, lightmaps, probes and static-batch state, the skinned and trail
// renderers, the projector, the skybox component and the occlusion boxes.
using System;
using System.Collections.Generic;
using System.Runtime.CompilerServices;
using OrvexEngine.Rendering;

namespace OrvexEngine.Rendering
{
    public enum ShadowCastingMode { Off = 0, On = 1, TwoSided = 2, ShadowsOnly = 3 }
    public enum ReflectionProbeUsage { Off = 0, BlendProbes = 1, BlendProbesAndSkybox = 2, Simple = 3 }
}

namespace OrvexEngine
{
    public enum SkinQuality { Auto = 0, Bone1 = 1, Bone2 = 2, Bone4 = 4 }

    public partial class Renderer
    {
        const MethodImplOptions kCall = MethodImplOptions.InternalCall;

        internal extern Transform staticBatchRootTransform { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        internal extern int staticBatchIndex { [MethodImpl(kCall)] get; }
        [MethodImpl(kCall)] internal extern void SetSubsetIndex(int index, int subSetIndexForMaterial);
        public extern bool isPartOfStaticBatch { [MethodImpl(kCall)] get; }
        public Matrix4x4 worldToLocalMatrix { get { Matrix4x4 m; INTERNAL_get_worldToLocalMatrix(out m); return m; } }
        [MethodImpl(kCall)] extern void INTERNAL_get_worldToLocalMatrix(out Matrix4x4 value);
        public Matrix4x4 localToWorldMatrix { get { Matrix4x4 m; INTERNAL_get_localToWorldMatrix(out m); return m; } }
        [MethodImpl(kCall)] extern void INTERNAL_get_localToWorldMatrix(out Matrix4x4 value);
        public extern ShadowCastingMode shadowCastingMode { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        public extern bool castShadows { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        public extern bool receiveShadows { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        // The world bounds of the renderer's game object.
        public extern Bounds bounds { [MethodImpl(kCall)] get; }
        public extern int lightmapIndex { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        public Vector4 lightmapScaleOffset
        {
            get { Vector4 v; INTERNAL_get_lightmapScaleOffset(out v); return v; }
            set { INTERNAL_set_lightmapScaleOffset(ref value); }
        }
        [MethodImpl(kCall)] extern void INTERNAL_get_lightmapScaleOffset(out Vector4 value);
        [MethodImpl(kCall)] extern void INTERNAL_set_lightmapScaleOffset(ref Vector4 value);
        public Vector4 realtimeLightmapScaleOffset
        {
            get { Vector4 v; INTERNAL_get_realtimeLightmapScaleOffset(out v); return v; }
            set { INTERNAL_set_realtimeLightmapScaleOffset(ref value); }
        }
        [MethodImpl(kCall)] extern void INTERNAL_get_realtimeLightmapScaleOffset(out Vector4 value);
        [MethodImpl(kCall)] extern void INTERNAL_set_realtimeLightmapScaleOffset(ref Vector4 value);
        public extern bool isVisible { [MethodImpl(kCall)] get; }
        public extern bool useLightProbes { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        // The older name of probeAnchor.
        public extern Transform lightProbeAnchor { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        public extern Transform probeAnchor { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        public extern ReflectionProbeUsage reflectionProbeUsage { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        // A copy of the block goes in; null clears the renderer's.
        [MethodImpl(kCall)] public extern void SetPropertyBlock(MaterialPropertyBlock properties);
        [MethodImpl(kCall)] public extern void GetPropertyBlock(MaterialPropertyBlock dest);
        public extern string sortingLayerName { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        // Fills result in place: its array is reused when big enough.
        public void GetClosestReflectionProbes(List<ReflectionProbeBlendInfo> result)
        {
            GetClosestReflectionProbesInternal(result);
        }
        [MethodImpl(kCall)] extern void GetClosestReflectionProbesInternal(object result);
    }

    public class SkinnedMeshRenderer : Renderer
    {
        const MethodImplOptions kCall = MethodImplOptions.InternalCall;

        public extern Transform[] bones { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        public extern Transform rootBone { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        public extern SkinQuality quality { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        public extern Mesh sharedMesh { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        public extern bool updateWhenOffscreen { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        public Bounds localBounds
        {
            get { Bounds b; INTERNAL_get_localBounds(out b); return b; }
            set { INTERNAL_set_localBounds(ref value); }
        }
        [MethodImpl(kCall)] extern void INTERNAL_get_localBounds(out Bounds value);
        [MethodImpl(kCall)] extern void INTERNAL_set_localBounds(ref Bounds value);
        // The skinned pose as it is now, written into mesh.
        [MethodImpl(kCall)] public extern void BakeMesh(Mesh mesh);
        [MethodImpl(kCall)] public extern float GetBlendShapeWeight(int index);
        [MethodImpl(kCall)] public extern void SetBlendShapeWeight(int index, float value);
    }

    public sealed class TrailRenderer : Renderer
    {
        const MethodImplOptions kCall = MethodImplOptions.InternalCall;

        public extern float time { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        public extern float startWidth { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        public extern float endWidth { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        public extern bool autodestruct { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
    }

    // Projects its material onto the renderers inside a frustum of its own.
    public sealed class Projector : Behaviour
    {
        const MethodImplOptions kCall = MethodImplOptions.InternalCall;

        public extern float nearClipPlane { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        public extern float farClipPlane { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        public extern float fieldOfView { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        public extern float aspectRatio { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        public extern bool orthographic { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        public extern float orthographicSize { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        // Layers whose renderers the projector skips.
        public extern int ignoreLayers { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        public extern Material material { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
    }

    // A camera's own sky, drawn instead of the scene's.
    public sealed class Skybox : Behaviour
    {
        public extern Material material { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
    }

    public sealed class OcclusionArea : Component
    {
        public Vector3 center
        {
            get { Vector3 v; INTERNAL_get_center(out v); return v; }
            set { INTERNAL_set_center(ref value); }
        }
        public Vector3 size
        {
            get { Vector3 v; INTERNAL_get_size(out v); return v; }
            set { INTERNAL_set_size(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_center(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_center(ref Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_size(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_size(ref Vector3 value);
    }

    public sealed class OcclusionPortal : Component
    {
        public extern bool open { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
    }
}
