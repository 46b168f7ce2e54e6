using System;
using OrvexEngine;

namespace OrvexTests
{
    // The webcam and movie texture calls as scripts make them.
    public static class VideoBindingSamples
    {
        static string Raised(Func<object> call)
        {
            try { return "" + call(); }
            catch (Exception e) { return e.GetType().Name + " '" + e.Message + "'"; }
        }

        static string Rgba(Color32 c) { return c.r + "," + c.g + "," + c.b + "," + c.a; }
        static string Rgba(Color c) { return c.r.ToString("F3") + "," + c.g.ToString("F3") + "," + c.b.ToString("F3") + "," + c.a.ToString("F3"); }

        // The synthetic camera's pattern: blue x, green y, red x + y, opaque.
        static Color32 Pattern(int x, int y) { return new Color32((byte)(x + y), (byte)y, (byte)x, 255); }

        // A camera of the given name: stopped reads, then the running picture whole and in parts.
        public static string Camera(string device)
        {
            WebCamTexture camera = new WebCamTexture(device, 640, 480, 30);
            Color[] stopped = camera.GetPixels(0, 0, 4, 4);
            string before = camera.isPlaying + " " + stopped.Length + " " + Rgba(stopped[15]) + " " + Rgba(camera.GetPixel(1, 1));
            camera.Play();
            Color32[] all = camera.GetPixels32();
            int wrong = 0;
            for (int i = 0; i < all.Length; ++i)
            {
                Color32 want = Pattern(i % 640, i / 640);
                if (all[i].r != want.r || all[i].g != want.g || all[i].b != want.b || all[i].a != want.a)
                    ++wrong;
            }
            Color32[] given = new Color32[640 * 480];
            bool same = camera.GetPixels32(given) == given;
            Color[] block = camera.GetPixels(3, 2, 2, 2);
            string text = camera.deviceName + " " + camera.requestedWidth + "x" + camera.requestedHeight + " " +
                          camera.requestedFPS.ToString("F1") + " | " + before + " | " + camera.isPlaying + " " + all.Length +
                          " " + wrong + " " + same + " " + Rgba(given[641]) + " | " + (camera.GetPixels32(new Color32[100]) == null) +
                          " | " + Rgba(camera.GetPixel(3, 2)) + " | " + block.Length + " " + Rgba(block[3]) + " | " +
                          camera.GetPixels(0, 0, 0, 10).Length + " | " + Raised(() => camera.GetPixels(0, 0, -1, 4)) + " | " +
                          Raised(() => camera.GetPixels(0, 0, 65536, 65536)) + " | " + camera.videoRotationAngle + " " +
                          camera.videoVerticallyMirrored + " " + camera.didUpdateThisFrame;
            camera.Stop();
            return text + " | " + camera.isPlaying;
        }

        // An empty name becomes the first device's, or the text for none.
        public static string Default()
        {
            WebCamTexture camera = new WebCamTexture("", 320, 240, 30);
            camera.requestedHeight = 200;
            camera.deviceName = "Elsewhere";
            WebCamTexture plain = new WebCamTexture();
            return plain.deviceName + " " + camera.deviceName + " " + camera.requestedWidth + " " + camera.requestedHeight + " " +
                   camera.requestedFPS.ToString("F1") + " " + plain.requestedFPS.ToString("F1") + " " +
                   camera.GetPixels(0, 0, 4, 4).Length;
        }

        public static string Devices()
        {
            string text = "";
            foreach (WebCamDevice device in WebCamTexture.devices)
                text += device.name + " " + device.isFrontFacing + ";";
            return text;
        }

        // Loop through the decoder, and play state only for a loaded movie.
        public static string Movie(MovieTexture movie)
        {
            movie.loop = true;
            string before = movie.isPlaying + " " + movie.loop;
            movie.Pause();
            movie.Stop();
            movie.Play();
            string after = movie.isPlaying + " " + movie.isReadyToPlay + " " + movie.duration.ToString("F2");
            movie.loop = false;
            movie.Pause();
            return before + " " + after + " " + movie.loop + " " + movie.isPlaying + " " + (movie.audioClip == null ? "null" : movie.audioClip.name);
        }
    }
}
