using OrvexEngine;

namespace OrvexTests
{
    // The reflection-probe and light-probe-group calls as scripts make them.
    public static class ReflectionProbeSamples
    {
        public static string Fields(ReflectionProbe probe)
        {
            probe.resolution = 17;
            probe.nearClipPlane = -5;
            probe.size = new Vector3(-4, 2, 6);
            probe.center = new Vector3(1, 0, 0);
            probe.backgroundColor = new Color(1.2f, -0.3f, 0.5f, 0.2f);
            probe.intensity = 2;
            probe.boxProjection = true;
            Bounds bounds = probe.bounds;
            Color background = probe.backgroundColor;
            return "resolution " + probe.resolution + " near " + probe.nearClipPlane + " size " + probe.size.x +
                   " centre " + bounds.center.x + " extents " + bounds.extents.x + "," + bounds.extents.y + "," +
                   bounds.extents.z + " background " + background.r + " intensity " + probe.intensity +
                   " box " + probe.boxProjection + " mode " + probe.mode + " baked " + (probe.bakedTexture == null) +
                   " hdr " + probe.hdr;
        }

        public static string Render(ReflectionProbe probe)
        {
            probe.mode = ReflectionProbeMode.Realtime;
            int id = probe.RenderProbe(true, null);
            int again = probe.RenderProbe(true, null);
            return "again " + again + " finished " + probe.IsFinishedRendering(id) + " blend " +
                   ReflectionProbe.BlendCubemap(null, null, 0.5f, null);
        }

        static LOD[] MakeLevels(params float[] heights)
        {
            LOD[] lods = new LOD[heights.Length];
            for (int i = 0; i < heights.Length; ++i)
                lods[i] = new LOD(heights[i], null);
            return lods;
        }

        // Ten falling levels clamp to eight; equal heights are refused; heights above 1 clamp; an
        // empty list leaves no levels and the default bounds; forcing past the levels warns.
        public static string Levels(LODGroup group)
        {
            string result = "";
            group.SetLODS(MakeLevels(0.9f, 0.8f, 0.7f, 0.6f, 0.5f, 0.4f, 0.3f, 0.2f, 0.1f, 0.05f));
            result += "ten " + group.lodCount;
            group.SetLODS(MakeLevels(0.5f, 0.5f));
            result += " equal " + group.lodCount;
            LOD[] withRenderers = MakeLevels(1.5f, 0.9f);
            withRenderers[0].renderers = new Renderer[] { null, group.GetComponent<Renderer>() };
            group.SetLODS(withRenderers);
            result += " clamped " + group.lodCount;
            group.ForceLOD(2);
            group.ForceLOD(-1);
            group.size = 3.0f;
            group.localReferencePoint = new Vector3(1, 2, 3);
            result += " size " + group.size + " point " + group.localReferencePoint.z;
            group.SetLODS(new LOD[0]);
            result += " empty " + group.lodCount + " size " + group.size + " point " + group.localReferencePoint.z;
            group.enabled = false;
            result += " enabled " + group.enabled;
            return result;
        }

        public static string Positions(LightProbeGroup group)
        {
            group.probePositions = new Vector3[] { new Vector3(1, 2, 3) };
            return "positions " + group.probePositions.Length;
        }
    }
}
