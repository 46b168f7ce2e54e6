using System;
using System.Text;
using OrvexEngine;

namespace OrvexTests
{
    // The texture, render texture, shader, material and GL calls as scripts make them; each table
    // row is a call and what it answered or raised.
    public static class GraphicsSamples
    {
        static string Row(StringBuilder table, string call, Func<object> action)
        {
            string outcome;
            try
            {
                object result = action();
                outcome = result == null ? "null" : result.ToString();
            }
            catch (Exception e)
            {
                outcome = e.GetType().Name + " " + e.Message;
            }
            table.Append(call).Append(": ").Append(outcome).Append('\n');
            return outcome;
        }

        public static string Begin(int mode)
        {
            try { GL.Begin(mode); GL.End(); return "drawn"; }
            catch (OrvexException e) { return e.Message; }
        }

        // A quad over the lower-left quarter of the target under the 0..1 projection, drawn with the
        // pass of m; then a mesh drawn at once over the upper-right quarter, which needs a pass set
        // before (none when m is null).
        public static string OrthoQuad(Material m, Mesh mesh)
        {
            GL.PushMatrix();
            GL.LoadOrtho();
            string outcome = "drawn";
            if (m != null)
            {
                if (!m.SetPass(0))
                    outcome = "no pass";
                GL.Begin(GL.QUADS);
                GL.Vertex3(0, 0, 0);
                GL.Vertex3(0.5f, 0, 0);
                GL.Vertex3(0.5f, 0.5f, 0);
                GL.Vertex3(0, 0.5f, 0);
                GL.End();
            }
            else
            {
                // No pass: logged, nothing drawn, even for a null mesh.
                Graphics.DrawMeshNow(null, new Vector3(0.5f, 0.5f, 0), Quaternion.identity);
                Graphics.DrawMeshNow(mesh, new Vector3(0.5f, 0.5f, 0), Quaternion.identity);
            }
            GL.PopMatrix();
            return outcome;
        }

        // The render texture's colour with the screen's depth is refused: the render texture stays the
        // target, and the quad drawn next lands in it.
        public static string MixedTargets(Material m)
        {
            RenderTexture rt = new RenderTexture(64, 64, 16);
            rt.Create();
            Graphics.SetRenderTarget((RenderTexture)null);
            RenderBuffer screenDepth = Graphics.activeDepthBuffer;
            Graphics.SetRenderTarget(rt);
            GL.Clear(true, true, new Color(0, 0, 0, 0));
            Graphics.SetRenderTarget(rt.colorBuffer, screenDepth);
            string kept = "kept " + (RenderTexture.active == rt);
            OrthoQuad(m, null);
            return kept;
        }

        // A quad from (0, 0) to (0.5, 0.5).
        public static Mesh Quad()
        {
            Mesh mesh = new Mesh();
            mesh.vertices = new Vector3[] { new Vector3(0, 0, 0), new Vector3(0.5f, 0, 0),
                                            new Vector3(0.5f, 0.5f, 0), new Vector3(0, 0.5f, 0) };
            mesh.triangles = new int[] { 0, 1, 2, 0, 2, 3 };
            return mesh;
        }

        static Texture2D Unreadable()
        {
            Texture2D texture = new Texture2D(4, 4);
            texture.name = "Locked";
            texture.Apply(false, true);
            return texture;
        }

        public static string TextureTable()
        {
            StringBuilder t = new StringBuilder();
            Texture2D wide = new Texture2D(64, 32);
            Row(t, "mipmapCount", () => wide.mipmapCount);
            Row(t, "format", () => wide.format);
            Row(t, "GetPixels32(-1)", () => wide.GetPixels32(-1));
            Row(t, "GetPixels32(7)", () => wide.GetPixels32(7));
            Row(t, "GetPixels32(2)", () => wide.GetPixels32(2).Length);
            Row(t, "GetPixels(0, 0, 3, 2, 0)", () => wide.GetPixels(0, 0, 3, 2, 0).Length);
            Row(t, "GetPixels(0, 0, 65536, 65536, 0)", () => wide.GetPixels(0, 0, 65536, 65536, 0));
            Row(t, "create 0", () => new Texture2D(0, 4));
            Texture2D locked = Unreadable();
            Row(t, "locked.GetPixel", () => locked.GetPixel(0, 0));
            Row(t, "locked.LoadRawTextureData", () => { locked.LoadRawTextureData(new byte[64]); return "loaded"; });
            Row(t, "locked.LoadImage", () => locked.LoadImage(new Texture2D(2, 2).EncodeToPNG()) + " " + locked.width);
            Texture2D raw = new Texture2D(2, 2, TextureFormat.ARGB32, false);
            Row(t, "LoadRawTextureData(15 bytes)", () => { raw.LoadRawTextureData(new byte[15]); return "loaded"; });
            Row(t, "LoadRawTextureData(16 bytes)", () =>
            {
                raw.LoadRawTextureData(new byte[] { 255, 1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 });
                Color32 c = raw.GetPixels32()[0];
                return c.r + "," + c.g + "," + c.b + "," + c.a;
            });
            raw.SetPixel(1, 1, new Color { r = 1, g = 0.5f, b = 0, a = 1 });
            Row(t, "SetPixel/GetPixel", () => raw.GetPixel(1, 1).g);
            Row(t, "EncodeToJPG 150 = 100", () => Same(raw.EncodeToJPG(150), raw.EncodeToJPG(100)));
            Row(t, "EncodeToJPG -5 = 0", () => Same(raw.EncodeToJPG(-5), raw.EncodeToJPG(0)));
            Row(t, "EncodeToJPG 100 != 0", () => !Same(raw.EncodeToJPG(100), raw.EncodeToJPG(0)));
            byte[] png = raw.EncodeToPNG();
            Row(t, "LoadImage into DXT5", () => { Texture2D c = new Texture2D(4, 4, TextureFormat.DXT5, false); c.LoadImage(png); return c.format; });
            Row(t, "LoadImage into ARGB32", () => { Texture2D c = new Texture2D(4, 4, TextureFormat.ARGB32, false); c.LoadImage(png); return c.format; });
            Texture2D atlas = new Texture2D(1, 1);
            Row(t, "PackTextures(one locked)", () => atlas.PackTextures(new Texture2D[] { raw, Unreadable(), null }, 0).Length);
            Row(t, "Resize", () => raw.Resize(8, 4) + " " + raw.width + "x" + raw.height);
            Row(t, "texelSize", () => raw.texelSize.x);
            Row(t, "filterMode", () => { raw.filterMode = FilterMode.Point; return raw.filterMode; });
            return t.ToString();
        }

        public static string CubeVolumeSparseTable()
        {
            StringBuilder t = new StringBuilder();
            Cubemap cube = new Cubemap(64, TextureFormat.ARGB32, true);
            Row(t, "cube.GetPixels(face, 10)", () => cube.GetPixels(CubemapFace.NegativeY, 10).Length);
            Row(t, "cube.GetPixels(face, 1)", () => cube.GetPixels(CubemapFace.PositiveX, 1).Length);
            cube.SetPixel(CubemapFace.PositiveZ, 2, 3, new Color { r = 1, a = 1 });
            Row(t, "cube.GetPixel", () => cube.GetPixel(CubemapFace.PositiveZ, 2, 3).r);
            cube.Apply(false, true);
            Row(t, "cube unreadable", () => cube.GetPixel(CubemapFace.PositiveZ, 2, 3));
            Row(t, "cube 0", () => new Cubemap(0, TextureFormat.ARGB32, false));
            Texture3D volume = new Texture3D(4, 2, 8, TextureFormat.ARGB32, true);
            Row(t, "volume.GetPixels(1)", () => volume.GetPixels(1).Length);
            Row(t, "volume.GetPixels(40)", () => volume.GetPixels(40).Length);
            Row(t, "volume 0", () => new Texture3D(0, 2, 2, TextureFormat.ARGB32, false));
            Row(t, "sparse", () => new SparseTexture(256, 256, TextureFormat.ARGB32, 1));
            return t.ToString();
        }

        public static string RenderTextureTable()
        {
            StringBuilder t = new StringBuilder();
            RenderTexture rt = new RenderTexture(256, 100, 0);
            Row(t, "depth 0", () => rt.depth);
            Row(t, "depth 8", () => { rt.depth = 8; return rt.depth; });
            Row(t, "depth 32", () => { rt.depth = 32; return rt.depth; });
            Row(t, "isPowerOfTwo", () => { rt.isPowerOfTwo = true; return rt.isPowerOfTwo; });
            Row(t, "isCubemap", () => { rt.isCubemap = true; bool cube = rt.isCubemap; rt.isCubemap = false; return cube + " " + rt.isVolume; });
            Row(t, "IsCreated", () => rt.IsCreated());
            Row(t, "colorBuffer", () => { RenderBuffer buffer = rt.colorBuffer; return "taken"; });
            Row(t, "IsCreated after", () => rt.IsCreated());
            Row(t, "texel offset", () => rt.GetTexelOffset().x + " " + rt.GetTexelOffset().y);
            Row(t, "null texel offset", () => InternalTexelOffset(null));
            Row(t, "SupportsStencil", () => RenderTexture.SupportsStencil(rt));
            RenderTexture temporary = RenderTexture.GetTemporary(32, 16, 1);
            Row(t, "GetTemporary depth 1", () => temporary.depth + " " + temporary.width + "x" + temporary.height);
            RenderTexture.ReleaseTemporary(temporary);
            RenderTexture.ReleaseTemporary(null);
            Row(t, "active", () => { RenderTexture.active = rt; bool was = RenderTexture.active == rt; RenderTexture.active = null; return was + " " + (RenderTexture.active == null); });
            Row(t, "width", () => { rt.Release(); rt.SetSize(16, 8); return rt.width + "x" + rt.height; });
            return t.ToString();
        }

        static string InternalTexelOffset(RenderTexture rt)
        {
            // The null receiver is not tested on a device without half-texel offsets.
            System.Reflection.MethodInfo method = typeof(RenderTexture).GetMethod(
                "Internal_GetTexelOffset", System.Reflection.BindingFlags.NonPublic | System.Reflection.BindingFlags.Static);
            object[] arguments = new object[] { rt, null };
            method.Invoke(null, arguments);
            Vector2 offset = (Vector2)arguments[1];
            return offset.x + " " + offset.y;
        }

        static bool Same(byte[] a, byte[] b)
        {
            if (a == null || b == null || a.Length != b.Length)
                return false;
            for (int i = 0; i < a.Length; ++i)
                if (a[i] != b[i])
                    return false;
            return true;
        }

        const string kFillShader =
            "Shader \"Tests/Fill\" { Properties { _Color (\"Colour\", Color) = (1,1,1,1) _Other (\"Other\", Float) = 0 }\n" +
            " SubShader { Tags { \"RenderType\"=\"Opaque\" } Pass { SetTexture [_Dummy] { constantColor [_Color] combine constant } } } }";

        public static string ShaderTable()
        {
            StringBuilder t = new StringBuilder();
            Material fill = new Material(kFillShader);
            Row(t, "shader", () => fill.shader.name + " " + fill.shader.isSupported);
            Row(t, "passCount", () => fill.passCount);
            Row(t, "SetPass(-1)", () => fill.SetPass(-1));
            Row(t, "SetPass(1)", () => fill.SetPass(1));
            Row(t, "PropertyToID(null)", () => Shader.PropertyToID(null));
            Row(t, "PropertyToID same", () => Shader.PropertyToID("_Color") == Shader.PropertyToID("_Color"));
            Row(t, "GetTag", () => fill.GetTag("RenderType", false, "none") + " " + fill.GetTag("Missing", true, "none"));
            fill.SetFloat("_Other", 3);
            Row(t, "GetFloat", () => fill.GetFloat("_Other"));
            Material start = new Material(fill);
            Material end = new Material(fill);
            start.SetFloat("_Other", 10);
            end.SetFloat("_Other", 20);
            Row(t, "Lerp 0.25", () => { fill.Lerp(start, end, 0.25f); return fill.GetFloat("_Other"); });
            Row(t, "Lerp 2", () => { fill.Lerp(start, end, 2); return fill.GetFloat("_Other"); });
            Row(t, "Lerp null", () => { fill.Lerp(null, end, 0.5f); return "blended"; });
            Row(t, "CopyPropertiesFromMaterial(null)", () => { fill.CopyPropertiesFromMaterial(null); return "none"; });
            fill.EnableKeyword("KEY_B");
            fill.EnableKeyword("KEY_A");
            Row(t, "shaderKeywords", () => string.Join(",", fill.shaderKeywords) + " " + fill.IsKeywordEnabled("KEY_A"));
            Row(t, "shaderKeywords = null", () => { fill.shaderKeywords = null; return fill.shaderKeywords.Length; });
            Row(t, "renderQueue", () => { fill.renderQueue = 2450; return fill.renderQueue; });
            fill.SetTextureOffset("_Dummy", new Vector2(0.5f, 0.25f));
            Row(t, "GetTextureOffset", () => fill.GetTextureOffset("_Dummy").y);
            Row(t, "HasProperty", () => fill.HasProperty("_Color") + " " + fill.HasProperty("_Nope"));
            Row(t, "create with null shader", () => new Material((Shader)null));
            Row(t, "variants", () =>
            {
                ShaderVariantCollection collection = new ShaderVariantCollection();
                bool added = collection.Add(new ShaderVariantCollection.ShaderVariant(fill.shader, PassType.Normal));
                return added + " " + collection.shaderCount + " " + collection.variantCount + " " + collection.isWarmedUp;
            });
            Shader.SetGlobalColor("_GlobalTint", new Color { r = 0.5f, g = 0.5f, b = 0.5f, a = 1 });
            Shader.SetGlobalTexGenMode("_GlobalTint", TexGenMode.SphereMap);
            Shader.EnableKeyword("GLOBAL_KEY");
            Shader.DisableKeyword("GLOBAL_KEY");
            return t.ToString();
        }

        // Distinct keyword names past the registry's 128 all share its last bit.
        public static void EnableKeywords(int count)
        {
            for (int i = 0; i < count; ++i)
                Shader.EnableKeyword("SAMPLE_KEYWORD_" + i);
        }

        public static string SetPassOf(Material material, int pass)
        {
            return material.SetPass(pass).ToString();
        }
    }
}
