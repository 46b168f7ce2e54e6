using System;
using OrvexEngine;

namespace OrvexTests
{
    // Listens to Font.textureRebuilt and tells what it heard: the count and the last font's ID.
    public static class FontSamples
    {
        static int s_Count;
        static int s_Last;

        public static void Listen()
        {
            s_Count = 0;
            s_Last = 0;
            Font.textureRebuilt += OnRebuilt;
        }

        public static void Stop() { Font.textureRebuilt -= OnRebuilt; }

        static void OnRebuilt(Font font)
        {
            ++s_Count;
            s_Last = font == null ? -1 : font.GetInstanceID();
        }

        public static string Heard() { return s_Count + " " + s_Last; }
    }
}
