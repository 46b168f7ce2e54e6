using OrvexEngine;

namespace OrvexBenchmarks
{
    // A file:// download read whole through WWW.bytes.
    public static class WWWSamples
    {
        public static int ReadBytes(string url)
        {
            WWW www = new WWW(url);
            byte[] bytes = www.bytes;
            www.Dispose();
            return bytes == null ? -1 : bytes.Length;
        }
    }
}
