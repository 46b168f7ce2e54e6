// Downloads, the download cache and the small utilities beside them.
using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;
using System.Text;

namespace OrvexEngine
{
    // A 128-bit hash, written as 32 hexadecimal digits.
    [StructLayout(LayoutKind.Sequential)]
    public struct Hash128
    {
        uint m_u32_0, m_u32_1, m_u32_2, m_u32_3;

        public Hash128(uint u32_0, uint u32_1, uint u32_2, uint u32_3)
        {
            m_u32_0 = u32_0;
            m_u32_1 = u32_1;
            m_u32_2 = u32_2;
            m_u32_3 = u32_3;
        }

        public override string ToString() { return ToString(this); }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern Hash128 Parse(string hashString);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern string ToString(Hash128 hash);
    }

    // A download: m_Ptr, its first field, points at the native request (zero once disposed of).
    [StructLayout(LayoutKind.Sequential)]
    public sealed class WWW : IDisposable
    {
        internal IntPtr m_Ptr;

        public WWW(string url) { InitWWW(url, null, null); }
        public WWW(string url, byte[] postData) { InitWWW(url, postData, null); }
        // headers: name, value, name, value ...
        public WWW(string url, byte[] postData, string[] headers) { InitWWW(url, postData, headers); }
        internal WWW(string url, Hash128 version, uint crc) { INTERNAL_CALL_WWW(this, url, ref version, crc); }

        // The asset bundle of the URL and version, from the download cache or downloaded into it.
        public static WWW LoadFromCacheOrDownload(string url, Hash128 version) { return new WWW(url, version, 0); }
        public static WWW LoadFromCacheOrDownload(string url, Hash128 version, uint crc)
        {
            return new WWW(url, version, crc);
        }

        public void Dispose() { DestroyWWW(true); }
        ~WWW() { DestroyWWW(false); }

        public string text
        {
            get
            {
                byte[] data = bytes;
                return data == null ? null : Encoding.UTF8.GetString(data);
            }
        }
        public Texture2D texture { get { return GetTexture(false); } }
        public Texture2D textureNonReadable { get { return GetTexture(true); } }
        public string responseHeadersText { get { return responseHeadersString; } }

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void DestroyWWW(bool cancel);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void InitWWW(string url, byte[] postData, string[] iHeaders);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_WWW(WWW self, string url, ref Hash128 version, uint crc);
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal extern bool enforceWebSecurityRestrictions();

        extern string responseHeadersString { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern byte[] bytes { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern int size { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern string error { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern bool isDone { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern float progress { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern float uploadProgress { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern int bytesDownloaded { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern string url { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern AssetBundle assetBundle { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        // The audio module's movie texture; null without it.
        public extern Object movie { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern ThreadPriority threadPriority
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern Texture2D GetTexture(bool markNonReadable);
        // The audio module's clip; null without it.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern Object GetAudioClip(bool threeD, bool stream, int audioType);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void LoadImageIntoTexture(Texture2D tex);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void LoadOrvexWeb();
        // Waits for the download and returns its body as text.
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern string GetURL(string url);
    }

    // The download cache of asset bundles.
    public sealed class Caching
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool CleanCache();
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool CleanNamedCache(string name);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool DeleteFromCache(string url);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int GetVersionFromCache(string url);
        public static bool IsVersionCached(string url, Hash128 version) { return INTERNAL_CALL_IsVersionCached(url, ref version); }
        public static bool MarkAsUsed(string url, Hash128 version) { return INTERNAL_CALL_MarkAsUsed(url, ref version); }
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern bool INTERNAL_CALL_IsVersionCached(string url, ref Hash128 version);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern bool INTERNAL_CALL_MarkAsUsed(string url, ref Hash128 version);

        public static extern CacheIndex[] index { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern long spaceFree { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern long maximumAvailableDiskSpace
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public static extern long spaceOccupied { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern long spaceAvailable { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern long spaceUsed { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern int expirationDelay
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public static extern bool enabled
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public static extern bool ready { [MethodImpl(MethodImplOptions.InternalCall)] get; }
    }

    // Managed console text into the player log, unchanged.
    public sealed class OrvexLogWriter
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void WriteStringToOrvexLog(string s);
    }

    public sealed class OrvexEventQueueSystem
    {
        // Zero: this player has no event queue.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern IntPtr GetGlobalEventQueue();
    }
}
