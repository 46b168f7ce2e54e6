using System;
using OrvexEngine;

namespace OrvexTests
{
    // The procedural material, procedural texture and rect transform utility calls as scripts make them.
    public static class ProceduralSamples
    {
        static string Raised(Func<object> call)
        {
            try { return call().ToString(); }
            catch (Exception e) { return e.GetType().Name; }
        }

        public static string Describe(ProceduralMaterial material)
        {
            ProceduralPropertyDescription[] all = material.GetProceduralPropertyDescriptions();
            string text = all.Length.ToString();
            foreach (ProceduralPropertyDescription d in all)
                text += " " + d.name + ":" + d.type + ":" + d.hasRange + ":" + d.enumOptions.Length + ":" + d.componentLabels.Length;
            return text;
        }

        // Values land at once on an unlinked material; enums by index; flags and settings.
        public static string Inputs(ProceduralMaterial material)
        {
            material.SetProceduralFloat("count", 2.6f);
            material.SetProceduralVector("tint", new Vector4(0.5f, 0.25f, 1, 1));
            material.SetProceduralEnum("mode", 1);
            string text = material.GetProceduralFloat("count") + " " + material.GetProceduralVector("tint").y + " " +
                          material.GetProceduralEnum("mode") + " " + material.HasProceduralProperty("nothing") + " " +
                          material.GetProceduralColor("tint").r;
            material.isLoadTimeGenerated = false;
            text += " " + material.loadingBehavior + " " + material.isLoadTimeGenerated;
            material.isReadable = true;
            material.cacheSize = ProceduralCacheSize.Tiny;
            text += " " + material.isReadable + " " + material.cacheSize + " " + ProceduralMaterial.isSupported;
            material.CacheProceduralProperty("count", true);
            text += " " + material.IsProceduralPropertyCached("count");
            return text;
        }

        public static string Textures(ProceduralMaterial material)
        {
            Texture[] all = material.GetGeneratedTextures();
            ProceduralTexture first = material.GetGeneratedTexture("Moss_Diffuse");
            return all.Length + " " + (first != null) + " " + first.hasAlpha + " " + first.GetPixels32(5, 5, 1, 1).Length +
                   " " + (first.GetProceduralOutputType()) + " " + (material.GetGeneratedTexture("none") == null);
        }

        public static string Preset(ProceduralMaterial material)
        {
            string before = material.preset;
            material.preset = before.Replace("value=\"3\"", "value=\"5\"");
            return material.GetProceduralFloat("count").ToString();
        }

        public static string Destroyed(ProceduralMaterial material, ProceduralTexture texture)
        {
            return Raised(() => material.GetProceduralFloat("count")) + " " + Raised(() => texture.hasAlpha);
        }

        // Null objects are passed on: no rect transform contains every point, nothing snaps.
        public static string RectUtility()
        {
            Vector2 point = RectTransformUtility.PixelAdjustPoint(new Vector2(10.4f, 3.6f), null, null);
            Rect rect = RectTransformUtility.PixelAdjustRect(null, null);
            return RectTransformUtility.RectangleContainsScreenPoint(null, new Vector2(1, 2), null) + " " + point.x +
                   " " + rect.width;
        }
    }
}
