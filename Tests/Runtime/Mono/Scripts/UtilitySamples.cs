using System;
using System.Globalization;
using System.Reflection;
using OrvexEngine;
using OrvexEngine.Rendering;
using Object = OrvexEngine.Object;

namespace OrvexTests
{
    // Downloads, hashes, bundles, system queries, gradients, probes and command buffers as tables
    // of "case: outcome" lines.
    public static class UtilitySamples
    {
        static string F(float v) { return v.ToString("0.#####", CultureInfo.InvariantCulture); }
        static string Outcome(Func<object> call)
        {
            try
            {
                object value = call();
                return value == null ? "null" : value.ToString();
            }
            catch (Exception e)
            {
                return e.GetType().FullName + " \"" + e.Message + "\"";
            }
        }
        static IntPtr Handle(object o)
        {
            return (IntPtr)o.GetType().GetField("m_Ptr", BindingFlags.NonPublic | BindingFlags.Instance).GetValue(o);
        }
        static object FieldOf(object o, string name)
        {
            return o.GetType().GetField(name, BindingFlags.NonPublic | BindingFlags.Instance).GetValue(o);
        }
        static object Private(Type type, object self, string name, params object[] arguments)
        {
            MethodInfo method = type.GetMethod(name, BindingFlags.NonPublic | BindingFlags.Public | BindingFlags.Instance |
                                                         BindingFlags.Static);
            try
            {
                return method.Invoke(self, arguments);
            }
            catch (TargetInvocationException e)
            {
                throw e.InnerException;
            }
        }

        // Waits for the download (the request thread runs on its own), then its bytes' length and
        // first and last bytes.
        public static string Download(string url)
        {
            WWW www = new WWW(url, null, new string[] { "X-Test", "a", "X-Test", "b", "X-Trailing" });
            for (int i = 0; i < 2000 && !www.isDone; ++i)
                System.Threading.Thread.Sleep(5);
            byte[] bytes = www.bytes;
            string text = "bytes " + bytes.Length + (bytes.Length > 0 ? " " + bytes[0] + " " + bytes[bytes.Length - 1] : "") +
                          " done " + www.isDone + " size " + www.size + " error " + (www.error == null ? "null" : www.error);
            www.Dispose();
            www.Dispose();
            return text + " field " + Handle(www);
        }

        public static string DisposedTable()
        {
            WWW www = new WWW("file:///nonexistent-orvex");
            www.Dispose();
            return "bytes: " + Outcome(() => www.bytes) + "\n" +
                   "isDone: " + Outcome(() => www.isDone) + "\n" +
                   "url: " + Outcome(() => www.url) + "\n" +
                   "texture: " + Outcome(() => www.texture) + "\n" +
                   "LoadImageIntoTexture: " + Outcome(() => { www.LoadImageIntoTexture(null); return "none"; }) + "\n";
        }

        public static string CachedBytes()
        {
            WWW www = WWW.LoadFromCacheOrDownload("file:///nonexistent-orvex/bundle", new Hash128(1, 2, 3, 4));
            string text = "bytes " + (www.bytes == null ? "null" : "array") + " texture " + (www.texture == null ? "null" : "texture");
            www.Dispose();
            return text;
        }

        public static string Text(string url) { return (string)Private(typeof(WWW), null, "GetURL", url); }

        public static string Hashes()
        {
            Hash128 parsed = Hash128.Parse("0123456789");
            return parsed.ToString() + " " + Hash128.Parse("ABCDEFzz").ToString() + " " + new Hash128(0x04030201, 0, 0, 0xff000000);
        }

        public static string Bundles(AssetBundle bundle)
        {
            string text = "Textures/Rock " + bundle.Contains("Textures/Rock") + " TEXTURES/RÖCK " + bundle.Contains("TEXTURES/RÖCK") +
                          " textures/röck " + bundle.Contains("textures/röck") + " load " + (bundle.Load("x", typeof(Object)) == null) +
                          " names " + string.Join(",", bundle.AllAssetNames());
            string name = "Textures/" + "Rock";
            AssetBundleRequest request = bundle.LoadAssetAsync(name, typeof(Texture));
            text += " request " + ((AssetBundle)FieldOf(request, "m_AssetBundle") == bundle) + " " +
                    object.ReferenceEquals(FieldOf(request, "m_Path"), name) + " " + ((Type)FieldOf(request, "m_Type")).Name;
            return text;
        }

        public static string NullBundles()
        {
            object dead = System.Runtime.Serialization.FormatterServices.GetUninitializedObject(typeof(AssetBundle));
            return "memory " + (AssetBundle.CreateFromMemory(null) == null) + " immediate " +
                   (AssetBundle.CreateFromMemoryImmediate(null) == null) + " file " +
                   (AssetBundle.CreateFromFile("/nonexistent-orvex.bundle") == null) + " load " +
                   Outcome(() => (object)Private(typeof(AssetBundle), dead, "Load", "x", typeof(Object))) +
                   " contains " + Outcome(() => Private(typeof(AssetBundle), dead, "Contains", "x")) + " request " +
                   Outcome(() => new AssetBundleCreateRequest().assetBundle);
        }

        public static string Formats()
        {
            string text = "";
            foreach (int f in new int[] { -1, 0, 21, 22 })
                text += "rt " + f + ": " + Outcome(() => { SystemInfo.SupportsRenderTextureFormat((RenderTextureFormat)f); return "ok"; }) + "\n";
            foreach (int f in new int[] { 0, 1, 59, 60 })
                text += "tex " + f + ": " + Outcome(() => { SystemInfo.SupportsTextureFormat((TextureFormat)f); return "ok"; }) + "\n";
            text += "deviceType: " + SystemInfo.deviceType + "\n";
            text += "capture: " + Outcome(() => { OrvexEngineInternal.Reproduction.CaptureScreenshot(); return "ok"; }) + "\n";
            Profiler.enabled = true;
            text += "profiler: " + Profiler.enabled + " " + Profiler.supported + " " + (Profiler.logFile == null) + " " + Profiler.usedHeapSize + "\n";
            text += "load null type: " + Outcome(() => Resources.Load("x", null)) + "\n";
            return text;
        }

        public static string Load(string path, string typeName)
        {
            Type type = Type.GetType(typeName);
            if (type == null)
                type = typeof(Object).Assembly.GetType(typeName);
            Object found = Resources.Load(path, type);
            return found == null ? "null" : found.GetType().Name + " " + found.name;
        }

        public static string LoadAll(string path, string typeName)
        {
            Type type = typeof(Object).Assembly.GetType(typeName);
            Object[] all = Resources.LoadAll(path, type);
            string text = all.Length.ToString();
            Array.Sort(all, (a, b) => string.CompareOrdinal(a.name, b.name));
            foreach (Object o in all)
                text += " " + o.name;
            return text;
        }

        static string Key(GradientColorKey k)
        {
            return "(" + F(k.color.r) + ", " + F(k.color.g) + ", " + F(k.color.b) + ", " + F(k.color.a) + ")@" + F(k.time);
        }

        public static string Gradients()
        {
            Gradient g = new Gradient();
            g.SetKeys(new GradientColorKey[] { new GradientColorKey(new Color(1, 0, 0, 1), 0.5f) },
                      new GradientAlphaKey[] { new GradientAlphaKey(1, 0.5f) });
            GradientColorKey[] keys = g.colorKeys;
            string text = keys.Length + " " + Key(keys[0]) + " " + Key(keys[1]) + "\n";
            g.colorKeys = new GradientColorKey[9];
            g.SetKeys(new GradientColorKey[2], null);
            text += "after refusals " + g.colorKeys.Length + " " + Key(g.colorKeys[0]) + "\n";
            g.alphaKeys = new GradientAlphaKey[] { new GradientAlphaKey(0.5f, 0.5f), new GradientAlphaKey(1, 1) };
            GradientAlphaKey[] alphas = g.alphaKeys;
            text += "alpha " + F(alphas[0].alpha) + "@" + (alphas[0].time * 65535f).ToString("0.##", CultureInfo.InvariantCulture) + "\n";
            Color low = g.Evaluate(-3), zero = g.Evaluate(0), high = g.Evaluate(7), one = g.Evaluate(1);
            text += "clamped " + (low.r == zero.r && low.a == zero.a) + " " + (high.r == one.r && high.a == one.a) + "\n";
            Private(typeof(Gradient), g, "Cleanup");
            Private(typeof(Gradient), g, "Cleanup");
            text += "cleaned " + Handle(g) + " refused on gone " + Outcome(() => { g.colorKeys = null; return "none"; }) +
                    " read on gone " + Outcome(() => g.colorKeys) + "\n";
            return text;
        }

        public static string Harmonics()
        {
            SphericalHarmonicsL2 sh = new SphericalHarmonicsL2();
            sh[1, 3] = 5;
            sh.Clear();
            sh.AddAmbientLight(new Color(0.2f, 0.4f, 0.6f, 1));
            string text = "";
            for (int c = 0; c < 3; ++c)
                for (int i = 0; i < 9; ++i)
                    if (sh[c, i] != 0)
                        text += (c * 9 + i) + "=" + F(sh[c, i]) + " ";
            return text.TrimEnd();
        }

        public static string CommandBuffers()
        {
            CommandBuffer buffer = new CommandBuffer();
            string text = buffer.name + " " + buffer.sizeInBytes;
            buffer.SetGlobalFloat(7, 1.5f);
            text += " " + buffer.sizeInBytes;
            buffer.GetTemporaryRT(1, 4, 4, 24, 0, RenderTextureFormat.ARGB32, 0, 1);
            buffer.ClearRenderTarget(true, false, new Color(0, 0, 0, 1));
            buffer.Blit((Texture)null, new RenderTargetIdentifier(BuiltinRenderTextureType.CameraTarget));
            buffer.SetRenderTarget(new RenderTargetIdentifier[] { 1, 2 }, BuiltinRenderTextureType.Depth);
            int before = buffer.sizeInBytes;
            buffer.SetRenderTarget(new RenderTargetIdentifier[9], BuiltinRenderTextureType.Depth);
            buffer.SetRenderTarget(new RenderTargetIdentifier[0], BuiltinRenderTextureType.Depth);
            text += " refused " + (before == buffer.sizeInBytes);
            buffer.name = "Glow";
            buffer.Clear();
            text += " cleared " + buffer.name + " " + buffer.sizeInBytes;
            buffer.Release();
            buffer.Release();
            text += " released " + Handle(buffer);
            buffer.SetRenderTarget(new RenderTargetIdentifier[9], BuiltinRenderTextureType.Depth);
            text += " on released " + Outcome(() => buffer.sizeInBytes);
            return text;
        }

        public static CommandBuffer NewCommandBuffer() { return new CommandBuffer(); }

        // Replayed at once: a global value set, then refused once the buffer is released.
        public static string ExecuteCommandBuffer(int nameID)
        {
            CommandBuffer buffer = new CommandBuffer();
            buffer.SetGlobalFloat(nameID, 2.5f);
            Graphics.ExecuteCommandBuffer(buffer);
            buffer.Release();
            return Outcome(() => { Graphics.ExecuteCommandBuffer(buffer); return "ran"; }) + "\n" +
                   Outcome(() => { Graphics.Blit(null, (RenderTexture)null, (Material)null); return "blit"; }) + "\n" +
                   Outcome(() => { Graphics.BlitMultiTap(null, null, null); return "taps"; });
        }
        public static void ReleaseTwice(CommandBuffer buffer)
        {
            buffer.Release();
            buffer.Release();
        }

        public static string Log(string s)
        {
            OrvexLogWriter.WriteStringToOrvexLog(s);
            OrvexLogWriter.WriteStringToOrvexLog(null);
            return OrvexEventQueueSystem.GetGlobalEventQueue().ToString();
        }
    }
}
