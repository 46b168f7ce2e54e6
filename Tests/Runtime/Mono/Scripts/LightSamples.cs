using System;
using OrvexEngine;

namespace OrvexTests
{
    // Lights, compute shaders and buffers, and the GL matrices, as scripts drive them.
    public static class LightSamples
    {
        static string O(Action call) { return BindingSamples.Outcome(call); }

        public static string Lights()
        {
            GameObject go = new GameObject("Sun");
            Light sun = (Light)go.AddComponent(typeof(Light));
            sun.type = LightType.Directional;
            sun.cullingMask = 2;
            sun.range = -3;
            float negative = sun.range;
            sun.range = float.NaN;
            float nan = sun.range;
            sun.range = 7;
            sun.shadowStrength = 0.25f;
            sun.color = new Color(0.5f, 0.25f, 1, 1);
            string modes = O(delegate { sun.renderMode = (LightRenderMode)3; }) + " " +
                           O(delegate { sun.renderMode = (LightRenderMode)(-1); }) + " " +
                           O(delegate { sun.renderMode = LightRenderMode.ForceVertex; }) + " " + (int)sun.renderMode;
            string found = Light.GetLights(LightType.Directional, 33).Length + " " +
                           Light.GetLights(LightType.Directional, 2).Length + " " +
                           Light.GetLights(LightType.Point, 1).Length + " " +
                           Light.GetLights(LightType.Directional, 1)[0].name;
            string line = "range " + negative + " " + nan + " " + sun.range + " strength " + sun.shadowStrength +
                          " color " + sun.color.g + " modes " + modes + " lights " + found + " cookie " +
                          (sun.cookie == null);
            OrvexEngine.Object.DestroyImmediate(sun);
            line += " destroyed " + O(delegate { sun.renderMode = (LightRenderMode)3; }) + " " +
                    O(delegate { sun.renderMode = LightRenderMode.Auto; });
            OrvexEngine.Object.DestroyImmediate(go);
            return line;
        }

        public static string Compute(ComputeShader shader)
        {
            int kernel = shader.FindKernel("KMain");
            shader.SetFloat("_Scale", 2);
            shader.SetFloats("_Scale", null);
            shader.Dispatch(kernel, 4, 2, 1);
            ComputeBuffer buffer = new ComputeBuffer(4, 4);
            int[] ten = new int[10];
            for (int i = 0; i < ten.Length; ++i)
                ten[i] = i + 1;
            buffer.SetData(ten);
            int[] back = new int[10];
            buffer.GetData(back);
            string line = "kernel " + kernel + " count " + buffer.count + " stride " + buffer.stride + " back " +
                          back[0] + back[3] + back[4] + " texture " +
                          O(delegate { shader.SetTexture(kernel, "_Input", null); });
            // A size beyond the array's own elements copies only what the array holds.
            byte[] small = new byte[4];
            line += " bytes " + O(delegate { InternalSetDataOf(buffer, small, 16); });
            buffer.Release();
            buffer.Release();
            line += " released " + O(delegate { int unused = buffer.count; }) + " " +
                    O(delegate { shader.SetBuffer(kernel, "_Data", buffer); }) + " " +
                    O(delegate { ComputeBuffer.CopyCount(buffer, null, 0); });
            OrvexEngine.Object.DestroyImmediate(shader);
            line += " destroyed " + O(delegate { shader.SetBuffer(kernel, "_Data", buffer); });
            return line;
        }

        static void InternalSetDataOf(ComputeBuffer buffer, Array data, int elementSize)
        {
            typeof(ComputeBuffer).GetMethod("InternalSetData", System.Reflection.BindingFlags.Instance |
                                            System.Reflection.BindingFlags.NonPublic)
                .Invoke(buffer, new object[] { data, elementSize });
        }

        static Matrix4x4 Translation(float x)
        {
            Matrix4x4 m = new Matrix4x4();
            m.m00 = m.m11 = m.m22 = m.m33 = 1;
            m.m03 = x;
            return m;
        }

        // World and view translations read back through the model-view's x offset.
        public static string Matrices()
        {
            GL.MultMatrix(Translation(1));
            GL.MultMatrix(Translation(2));
            string line = "mult " + GL.modelview.m03;
            GL.LoadIdentity();
            line += " identity " + GL.modelview.m03;
            GL.PushMatrix();
            GL.modelview = Translation(10);
            GL.InvalidateState();
            line += " invalidated " + GL.modelview.m03;
            GL.PopMatrix();
            line += " popped " + GL.modelview.m03;
            line += " begin " + O(delegate { GL.Begin(0); }) + " " + O(delegate { GL.Begin(3); });
            GL.invertCulling = true;
            line += " culling " + GL.invertCulling;
            GL.invertCulling = false;
            Matrix4x4 gpu = GL.GetGPUProjectionMatrix(Translation(3), true);
            line += " gpu " + gpu.m03;
            return line;
        }

        static int LoadActionOf(RenderBuffer buffer)
        {
            System.Reflection.MethodInfo get = typeof(RenderBuffer).Assembly.GetType("OrvexEngine.RenderBufferHelper")
                .GetMethod("GetLoadAction", System.Reflection.BindingFlags.Static | System.Reflection.BindingFlags.NonPublic);
            object[] arguments = new object[] { buffer };
            return (int)get.Invoke(null, arguments);
        }

        // Immediate draws without a pass, mixed render targets, and a forged render buffer.
        public static string Targets()
        {
            Graphics.DrawMeshNow(null, new Matrix4x4());
            RenderTexture rt = new RenderTexture(16, 16, 0);
            Graphics.SetRenderTarget(rt.colorBuffer, Graphics.activeDepthBuffer);
            Graphics.SetRenderTarget(Graphics.activeColorBuffer, rt.depthBuffer);
            object forged = new RenderBuffer();
            typeof(RenderBuffer).GetField("m_BufferPtr", System.Reflection.BindingFlags.Instance |
                                          System.Reflection.BindingFlags.NonPublic)
                .SetValue(forged, new IntPtr(0x1234));
            string line = "forged " + LoadActionOf((RenderBuffer)forged);
            OrvexEngine.Object.DestroyImmediate(rt);
            return line;
        }

        // A lens flare's flare, brightness, fade speed and colour, set and read back.
        public static string LensFlares(LensFlare lens, Flare flare)
        {
            string line = "flare " + (lens.flare == null);
            lens.flare = flare;
            line += " " + (lens.flare == flare);
            lens.brightness = 0.5f;
            lens.fadeSpeed = 7;
            lens.color = new Color(0.25f, 0.5f, 0.75f, 1);
            line += " brightness " + lens.brightness + " fade " + lens.fadeSpeed + " color " + lens.color.b;
            lens.flare = null;
            return line + " cleared " + (lens.flare == null);
        }

        // Material lists by wrapper and by object ID, the 16-bit sorting order and the line's colours.
        public static string Renderers(LineRenderer line)
        {
            Material kept = new Material("Shader \"Samples/Kept\" { SubShader { Pass { } } }");
            Material gone = new Material(kept);
            string line0 = "none " + (line.sharedMaterial == null) + " " + line.sharedMaterials.Length;
            OrvexEngine.Object.DestroyImmediate(gone);
            line.materials = new Material[] { gone, kept, null };
            line0 += " list " + line.sharedMaterials.Length + " " + (line.sharedMaterials[1] == kept) + " " +
                     (line.sharedMaterials[0] == null);
            line.sharedMaterial = gone;
            line0 += " null " + O(delegate { line.sharedMaterials = null; }) + " " + line.sharedMaterials.Length;
            line.sortingOrder = 40000;
            line0 += " sorting " + line.sortingOrder;
            line.SetColors(new Color(0.5f, 1.2f, -0.3f, 1), new Color(0, 0, 0, 0));
            line.SetVertexCount(2);
            line.SetPosition(1, new Vector3(1, 2, 3));
            line.useWorldSpace = true;
            return line0 + " world " + line.useWorldSpace;
        }

        // Shadows, subsets, lightmap placement, probe anchors, property blocks and the probe list of a
        // renderer; then the skinned and trail renderers and the occlusion boxes.
        public static string RendererState(LineRenderer line, Transform anchor)
        {
            line.shadowCastingMode = OrvexEngine.Rendering.ShadowCastingMode.TwoSided;
            line.castShadows = true;
            string s = "shadows " + (int)line.shadowCastingMode + " " + line.castShadows;
            line.receiveShadows = false;
            line.sharedMaterials = new Material[2];
            const System.Reflection.BindingFlags kInner =
                System.Reflection.BindingFlags.Instance | System.Reflection.BindingFlags.NonPublic;
            typeof(Renderer).GetMethod("SetSubsetIndex", kInner).Invoke(line, new object[] { 5, 0 });
            s += " " + line.receiveShadows + " subsets " + line.sharedMaterials.Length;
            line.lightmapIndex = 3;
            Vector4 scaleOffset;
            scaleOffset.x = 2;
            scaleOffset.y = 3;
            scaleOffset.z = 4;
            scaleOffset.w = 5;
            line.realtimeLightmapScaleOffset = scaleOffset;
            s += " lightmap " + line.lightmapIndex + " " + line.lightmapScaleOffset.x + " " +
                 line.realtimeLightmapScaleOffset.w;
            line.useLightProbes = true;
            line.lightProbeAnchor = anchor;
            System.Reflection.PropertyInfo root = typeof(Renderer).GetProperty("staticBatchRootTransform", kInner);
            root.SetValue(line, anchor, null);
            s += " probes " + line.useLightProbes + " " + (line.probeAnchor == anchor) + " " +
                 ((Transform)root.GetValue(line, null) == anchor) + " " + line.isPartOfStaticBatch;
            MaterialPropertyBlock block = new MaterialPropertyBlock();
            block.SetFloat(Shader.PropertyToID("_Glow"), 2);
            line.SetPropertyBlock(block);
            MaterialPropertyBlock back = new MaterialPropertyBlock();
            line.GetPropertyBlock(back);
            s += " block " + back.GetFloat(Shader.PropertyToID("_Glow")) + " " + O(delegate { line.GetPropertyBlock(null); });
            line.SetPropertyBlock(null);
            line.GetPropertyBlock(back);
            s += " " + back.GetFloat(Shader.PropertyToID("_Glow"));
            // Ten slots and no probes: the same array, a count of 0, and a new version.
            System.Collections.Generic.List<ReflectionProbeBlendInfo> list =
                new System.Collections.Generic.List<ReflectionProbeBlendInfo>(10);
            list.Add(new ReflectionProbeBlendInfo());
            System.Collections.Generic.List<ReflectionProbeBlendInfo>.Enumerator walk = list.GetEnumerator();
            line.GetClosestReflectionProbes(list);
            s += " closest " + list.Count + " " + list.Capacity + " " + O(delegate { walk.MoveNext(); });
            return s + " bounds " + line.bounds.extents.x;
        }

        public static string OtherRenderers(SkinnedMeshRenderer skin, TrailRenderer trail, OcclusionArea area,
                                            OcclusionPortal portal, Transform bone)
        {
            Transform gone = new GameObject("Gone").transform;
            skin.bones = new Transform[] { bone, null, gone };
            OrvexEngine.Object.DestroyImmediate(gone.gameObject);
            skin.rootBone = gone;
            string s = "bones " + skin.bones.Length + " " + (skin.bones[0] == bone) + " " + (skin.bones[1] == null) +
                       " root " + (skin.rootBone == null);
            skin.rootBone = bone;
            skin.quality = SkinQuality.Bone2;
            skin.updateWhenOffscreen = true;
            skin.localBounds = new Bounds(new Vector3(1, 2, 3), new Vector3(2, 2, 2));
            s += " " + (skin.rootBone == bone) + " " + (int)skin.quality + " " + skin.updateWhenOffscreen + " " +
                 skin.localBounds.center.z + " bake " + O(delegate { skin.BakeMesh(null); });
            trail.time = 2;
            trail.startWidth = 0.5f;
            trail.endWidth = 0.25f;
            trail.autodestruct = true;
            s += " trail " + trail.time + " " + trail.startWidth + " " + trail.endWidth + " " + trail.autodestruct;
            area.center = new Vector3(1, 2, 3);
            area.size = new Vector3(4, 5, 6);
            portal.open = false;
            return s + " area " + area.center.y + " " + area.size.z + " open " + portal.open;
        }

        // A projector's settings read back as stored, and its material; the last one set is returned
        // by ID.
        public static string Projectors(Projector projector)
        {
            projector.nearClipPlane = -0.5f;
            projector.farClipPlane = 40;
            projector.fieldOfView = 200;
            projector.aspectRatio = 0;
            projector.orthographic = true;
            projector.orthographicSize = 3;
            projector.ignoreLayers = (1 << 31) | 4;
            string s = "planes " + projector.nearClipPlane + " " + projector.farClipPlane + " fov " +
                       projector.fieldOfView + " aspect " + projector.aspectRatio + " ortho " +
                       projector.orthographic + " " + projector.orthographicSize + " layers " + projector.ignoreLayers +
                       " material " + (projector.material == null);
            Material kept = new Material("Shader \"Samples/Projected\" { SubShader { Pass { } } }");
            Material gone = new Material(kept);
            OrvexEngine.Object.DestroyImmediate(gone);
            projector.material = gone;
            s += " gone " + (projector.material == null);
            projector.material = kept;
            s += " kept " + (projector.material == kept);
            projector.material = null;
            s += " " + (projector.material == null);
            projector.material = kept;
            return s + " " + kept.GetInstanceID();
        }

        // A mesh queued for one camera with a block, the block changed right after.
        public static string QueueMesh(Camera camera)
        {
            Mesh mesh = new Mesh();
            Material material = new Material("Shader \"Samples/Queued\" { SubShader { Pass { } } }");
            MaterialPropertyBlock block = new MaterialPropertyBlock();
            int glow = Shader.PropertyToID("_Glow");
            block.SetFloat(glow, 2);
            Quaternion turn;
            turn.x = 0;
            turn.y = 0;
            turn.z = 0;
            turn.w = 1;
            Graphics.DrawMesh(mesh, new Vector3(1, 2, 3), turn, material, 4, camera, 0, block, false, true);
            block.SetFloat(glow, 5);
            Graphics.DrawMesh(null, Matrix4x4.TRS(new Vector3(0, 0, 0), turn, new Vector3(1, 1, 1)), material, 5, camera, 0, null, true, false);
            return "queued " + block.GetFloat(glow);
        }

        public static string ScreenTexture(Texture texture, Material material)
        {
            Graphics.DrawTexture(new Rect(1, 2, 30, 40), texture, new Rect(0.25f, 0.5f, 0.5f, 0.25f), 1, 2, 3, 4,
                                 new Color(0.5f, 1.2f, -0.3f, 1), material);
            return "drawn";
        }

        // One probe around the renderer: the empty list gets an array of exactly one.
        public static string ClosestProbe(LineRenderer line, ReflectionProbe probe)
        {
            line.reflectionProbeUsage = OrvexEngine.Rendering.ReflectionProbeUsage.BlendProbes;
            System.Collections.Generic.List<ReflectionProbeBlendInfo> list =
                new System.Collections.Generic.List<ReflectionProbeBlendInfo>();
            line.GetClosestReflectionProbes(list);
            return "probes " + list.Count + " " + list.Capacity + " " + (list[0].probe == probe) + " " + list[0].weight;
        }
    }
}
