// Scripts over the text asset, gizmo, runtime-undo and billboard calls; the tests hand in the
// native objects' wrappers and read the results back natively.
using System;
using OrvexEngine;

namespace OrvexTests
{
    public static class AssetCallSamples
    {
        static string F(float value) { return value.ToString("R", System.Globalization.CultureInfo.InvariantCulture); }

        public static string TextOf(TextAsset asset)
        {
            return asset.text + " " + asset.bytes.Length + " " + asset.bytes[2];
        }

        public static string EditorCalls()
        {
            Gizmos.color = new Color { r = 1, g = 0, b = 0, a = 1 };
            Color color = Gizmos.color;
            Matrix4x4 scaled = new Matrix4x4 { m00 = 2, m11 = 2, m22 = 2, m33 = 1 };
            Gizmos.matrix = scaled;
            Matrix4x4 m = Gizmos.matrix;
            string outcome = BindingSamples.Outcome(delegate {
                Gizmos.DrawMesh(null, new Vector3(), new Quaternion(), new Vector3(), 0);
                Gizmos.DrawIcon(new Vector3(), null);
                Gizmos.DrawGUITexture(new Rect(), null, 0, 0, 0, 0, null);
                RuntimeUndo.SetTransformParent(null, null, null);
                RuntimeUndo.RecordObject(null, "x");
                RuntimeUndo.RecordObjects(null, null);
            });
            return F(color.r) + " " + F(color.g) + " " + F(color.b) + " " + F(color.a) + " " +
                   F(m.m00) + F(m.m11) + F(m.m22) + F(m.m33) + F(m.m01) + F(m.m30) + " " + outcome;
        }

        // Setters keep only a different value; the material keeps its object or clears for null.
        public static string Accessors(BillboardAsset asset, Material other)
        {
            asset.width = asset.width;
            asset.height = float.NaN;
            asset.bottom = 1.5f;
            string text = F(asset.width) + " " + F(asset.height) + " " + F(asset.bottom) + " " + asset.imageCount + " " +
                          asset.vertexCount + " " + asset.indexCount + " " + asset.material.name;
            asset.material = asset.material;
            asset.material = other;
            text += " " + asset.material.name;
            asset.material = null;
            return text + " " + (asset.material == null);
        }

        public static string Meshes(BillboardAsset asset, Mesh render, Mesh preview)
        {
            asset.MakeRenderMesh(render);
            asset.MakePreviewMesh(preview);
            return BindingSamples.Outcome(delegate { asset.MakeRenderMesh(null); }) + " " +
                   BindingSamples.Outcome(delegate { asset.MakePreviewMesh(null); });
        }

        // A block object whose native block was never made stands for a disposed one.
        public static string Properties(BillboardAsset asset, MaterialPropertyBlock block, Camera camera)
        {
            return BindingSamples.Outcome(delegate { asset.MakeMaterialProperties((MaterialPropertyBlock)System.Runtime.Serialization.FormatterServices.GetUninitializedObject(typeof(MaterialPropertyBlock)), null, 1, 2, 3); }) +
                   " " + BindingSamples.Outcome(delegate { asset.MakeMaterialProperties(block, null, 1, 2, 3); }) + " " +
                   BindingSamples.Outcome(delegate { asset.MakeMaterialProperties(block, camera, 1, 2, 3); });
        }

        public static string RendererCalls(BillboardRenderer renderer, BillboardAsset asset)
        {
            string before = renderer.billboard == null ? "none" : renderer.billboard.name;
            renderer.billboard = asset;
            string after = renderer.billboard.name;
            renderer.billboard = null;
            return before + " " + after + " " + (renderer.billboard == null);
        }
    }
}
