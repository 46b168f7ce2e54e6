using System;
using OrvexEngine;

namespace OrvexTests
{
    // The texture, render texture and GL calls as scripts make them; each answers the message of
    // the exception it raised, or what it got.
    public static class GraphicsSamples
    {
        public static string Create(int width)
        {
            try { return new Texture2D(width, 4).GetInstanceID() != 0 ? "made" : "no ID"; }
            catch (OrvexException e) { return e.Message; }
        }

        public static string Encode()
        {
            try
            {
                byte[] bytes = new Texture2D(4, 4).EncodeToPNG();
                return bytes == null ? "null" : BitConverter.ToString(bytes);
            }
            catch (OrvexException e) { return e.Message; }
        }

        public static string Begin(int mode)
        {
            try { GL.Begin(mode); GL.End(); return "drawn"; }
            catch (OrvexException e) { return e.Message; }
        }

        // The active target after making a new render texture active, then the screen.
        public static string SwitchTargets()
        {
            RenderTexture target = new RenderTexture(16, 8, 24);
            RenderTexture.active = target;
            bool wasTarget = RenderTexture.active == target;
            RenderTexture.active = null;
            return wasTarget + " " + (RenderTexture.active == null);
        }
    }
}
