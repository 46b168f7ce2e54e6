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

        public static string Positions(LightProbeGroup group)
        {
            group.probePositions = new Vector3[] { new Vector3(1, 2, 3) };
            return "positions " + group.probePositions.Length;
        }
    }
}
