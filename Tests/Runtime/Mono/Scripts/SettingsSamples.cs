using System;
using System.Text;
using OrvexEngine;
using OrvexEngine.Rendering;

namespace OrvexTests
{
    // The render, quality, lightmap, probe, frustum and screen settings as scripts drive them.
    public static class SettingsSamples
    {
        static string O(Action call) { return BindingSamples.Outcome(call); }

        static void Row(StringBuilder table, string name, object value)
        {
            table.Append(name).Append(": ").Append(value).Append('\n');
        }

        // The settings' internal calls, reached as the engine reaches them.
        static object Internal(Type type, string name)
        {
            return type.GetMethod(name, System.Reflection.BindingFlags.Static | System.Reflection.BindingFlags.NonPublic)
                .Invoke(null, null);
        }

        static string C(Color c) { return c.r + " " + c.g + " " + c.b + " " + c.a; }

        public static string RenderTable()
        {
            StringBuilder table = new StringBuilder();
            Color sky = RenderSettings.ambientSkyColor;
            RenderSettings.ambientLight = new Color(1, 0, 0, 1);
            Row(table, "ambientLight = red", C(RenderSettings.ambientEquatorColor) + " sky kept " +
                                             (C(RenderSettings.ambientSkyColor) == C(sky)));
            RenderSettings.fog = true;
            RenderSettings.fogMode = FogMode.ExponentialSquared;
            RenderSettings.fogColor = new Color(0.25f, 0.5f, 0.75f, 1);
            RenderSettings.fogStartDistance = 3;
            RenderSettings.fogEndDistance = 30;
            Row(table, "fog", RenderSettings.fog + " " + RenderSettings.fogMode + " " + C(RenderSettings.fogColor) + " " +
                              RenderSettings.fogStartDistance + " " + RenderSettings.fogEndDistance);
            SphericalHarmonicsL2 probe = new SphericalHarmonicsL2();
            probe[0, 0] = 0.5f;
            probe[2, 8] = -2;
            RenderSettings.ambientProbe = probe;
            SphericalHarmonicsL2 back = RenderSettings.ambientProbe;
            Row(table, "ambientProbe", back[0, 0] + " " + back[2, 8] + " " + back[1, 4]);
            RenderSettings.ambientMode = AmbientMode.Flat;
            RenderSettings.reflectionBounces = 9;
            RenderSettings.haloStrength = 0.125f;
            Row(table, "mode bounces halo", RenderSettings.ambientMode + " " + RenderSettings.reflectionBounces + " " +
                                            RenderSettings.haloStrength);
            RenderSettings.skybox = null;
            RenderSettings.customReflection = null;
            Row(table, "skybox customReflection", (RenderSettings.skybox == null) + " " +
                                                   (RenderSettings.customReflection == null));
            Row(table, "GetRenderSettings", Internal(typeof(RenderSettings), "GetRenderSettings").GetType().Name);
            Internal(typeof(RenderSettings), "Reset");
            Row(table, "Reset", RenderSettings.fog + " " + RenderSettings.ambientMode);
            return table.ToString();
        }

        public static void SetAmbientProbe()
        {
            SphericalHarmonicsL2 probe = new SphericalHarmonicsL2();
            probe[0, 0] = 0.5f;
            probe[2, 8] = -2;
            RenderSettings.ambientProbe = probe;
        }

        public static string WithoutRenderSettings()
        {
            return O(delegate { bool unused = RenderSettings.fog; }) + " " +
                   O(delegate { RenderSettings.ambientLight = new Color(1, 0, 0, 1); });
        }

        public static string QualityTable()
        {
            StringBuilder table = new StringBuilder();
            string[] names = QualitySettings.names;
            Row(table, "names", names.Length + " " + names[0] + " " + names[names.Length - 1]);
            QualitySettings.SetQualityLevel(2, false);
            Row(table, "SetQualityLevel(2)", QualitySettings.GetQualityLevel() + " " + QualitySettings.currentLevel);
            QualitySettings.DecreaseLevel();
            QualitySettings.DecreaseLevel();
            QualitySettings.DecreaseLevel();
            Row(table, "DecreaseLevel x3", QualitySettings.currentLevel);
            QualitySettings.currentLevel = names.Length - 1;
            QualitySettings.IncreaseLevel(true);
            Row(table, "IncreaseLevel at last", QualitySettings.currentLevel);
            QualitySettings.pixelLightCount = 3;
            QualitySettings.shadowCascade4Split = new Vector3(0.1f, 0.3f, 0.6f);
            QualitySettings.lodBias = 1.5f;
            QualitySettings.blendWeights = BlendWeights.TwoBones;
            Row(table, "level fields", QualitySettings.pixelLightCount + " " + QualitySettings.shadowCascade4Split.y + " " +
                                       QualitySettings.lodBias + " " + QualitySettings.blendWeights);
            QualitySettings.maxQueuedFrames = 25;
            int high = QualitySettings.maxQueuedFrames;
            QualitySettings.maxQueuedFrames = -7;
            Row(table, "maxQueuedFrames 25 -7", high + " " + QualitySettings.maxQueuedFrames);
            Row(table, "colour spaces", QualitySettings.desiredColorSpace + " " + QualitySettings.activeColorSpace);
            return table.ToString();
        }

        static string Maps()
        {
            LightmapData[] maps = LightmapSettings.lightmaps;
            StringBuilder line = new StringBuilder();
            line.Append(maps.Length);
            foreach (LightmapData map in maps)
                line.Append(' ').Append(map.lightmap == null ? "-" : map.lightmap.name)
                    .Append('/').Append(map.directionalLightmap == null ? "-" : map.directionalLightmap.name);
            return line.ToString();
        }

        public static string LightmapTable(Texture2D first, Texture2D second)
        {
            StringBuilder table = new StringBuilder();
            LightmapData a = new LightmapData();
            a.lightmap = first;
            a.directionalLightmap = second;
            LightmapData b = new LightmapData();
            b.lightmap = second;
            LightmapSettings.lightmaps = new LightmapData[] { a, b };
            Row(table, "lightmaps", Maps());
            Row(table, "same wrapper", (object)LightmapSettings.lightmaps[0].lightmap == (object)first);
            Row(table, "null at 2", O(delegate { LightmapSettings.lightmaps = new LightmapData[] { b, a, null, a }; }) +
                                    " " + Maps());
            LightmapSettings.lightmaps = null;
            Row(table, "lightmaps = null", Maps());
            Row(table, "mode 3", O(delegate { LightmapSettings.lightmapsMode = (LightmapsMode)3; }));
            Row(table, "mode -1", O(delegate { LightmapSettings.lightmapsMode = (LightmapsMode)(-1); }));
            LightmapSettings.lightmapsMode = LightmapsMode.SeparateDirectional;
            Row(table, "legacy 4", O(delegate { LightmapSettings.lightmapsModeLegacy = (LightmapsModeLegacy)4; }));
            LightmapSettings.lightmapsModeLegacy = (LightmapsModeLegacy)3;
            Row(table, "modes", LightmapSettings.lightmapsMode + " " + (int)LightmapSettings.lightmapsModeLegacy);
            return table.ToString();
        }

        public static string LegacyMode()
        {
            return ((int)LightmapSettings.lightmapsModeLegacy).ToString();
        }

        // The probe first holds 7 everywhere, so an untouched one shows.
        public static string ProbeTable(Renderer renderer)
        {
            StringBuilder table = new StringBuilder();
            SphericalHarmonicsL2 sh = new SphericalHarmonicsL2();
            sh[0, 0] = 7;
            LightProbes.GetInterpolatedProbe(new Vector3(0.25f, 0.25f, 0.25f), renderer, out sh);
            Row(table, "interpolated", sh[0, 0]);
            LightProbes probes = LightmapSettings.lightProbes;
            if (probes == null)
                return table.ToString();
            Row(table, "count cells", probes.count + " " + probes.cellCount + " " + probes.positions.Length + " " +
                                      probes.positions[2].y);
            SphericalHarmonicsL2[] baked = probes.bakedProbes;
            Row(table, "too few", O(delegate { probes.bakedProbes = new SphericalHarmonicsL2[baked.Length - 1]; }));
            Row(table, "null", O(delegate { probes.bakedProbes = null; }));
            baked[1][1, 3] = 0.25f;
            probes.bakedProbes = baked;
            Row(table, "baked", probes.bakedProbes.Length + " " + probes.bakedProbes[1][1, 3]);
            return table.ToString();
        }

        public static string GeometryTable()
        {
            StringBuilder table = new StringBuilder();
            Matrix4x4 identity = new Matrix4x4();
            identity.m00 = identity.m11 = identity.m22 = identity.m33 = 1;
            Plane[] planes = GeometryUtility.CalculateFrustumPlanes(identity);
            Row(table, "planes", planes.Length + " " + planes[0].normal.x + " " + planes[0].distance + " " +
                                 planes[5].normal.z);
            Bounds inside = new Bounds();
            inside.extents = new Vector3(0.5f, 0.5f, 0.5f);
            Bounds outside = new Bounds();
            outside.center = new Vector3(5, 0, 0);
            outside.extents = new Vector3(0.5f, 0.5f, 0.5f);
            Row(table, "TestPlanesAABB", GeometryUtility.TestPlanesAABB(planes, inside) + " " +
                                         GeometryUtility.TestPlanesAABB(planes, outside));
            Plane[] few = new Plane[5];
            few[0].distance = 42;
            string refused = O(delegate {
                try
                {
                    typeof(GeometryUtility).GetMethod("Internal_ExtractPlanes", System.Reflection.BindingFlags.Static |
                                                                                System.Reflection.BindingFlags.NonPublic)
                        .Invoke(null, new object[] { few, identity });
                }
                catch (System.Reflection.TargetInvocationException e)
                {
                    throw e.InnerException;
                }
            });
            Row(table, "five planes", refused + " " + few[0].distance);
            return table.ToString();
        }

        public static string ScreenTable()
        {
            StringBuilder table = new StringBuilder();
            Row(table, "size", Screen.width + "x" + Screen.height + " " + Screen.currentResolution.width + " " +
                               Screen.resolutions.Length + " " + Screen.fullScreen);
            Screen.autorotateToLandscapeLeft = true;
            Screen.autorotateToPortrait = false;
            Row(table, "autorotate", Screen.autorotateToPortrait + " " + Screen.autorotateToPortraitUpsideDown + " " +
                                     Screen.autorotateToLandscapeLeft + " " + Screen.autorotateToLandscapeRight);
            Screen.orientation = ScreenOrientation.LandscapeRight;
            Screen.sleepTimeout = 30;
            Row(table, "orientation timeout", Screen.orientation + " " + Screen.sleepTimeout);
            return table.ToString();
        }

        public static void SetFullScreen(bool value) { Screen.fullScreen = value; }
        public static void SetResolution(int width, int height) { Screen.SetResolution(width, height, true, 75); }
    }
}
