using System;
using System.IO;
using OrvexEngine;
using OrvexEngineInternal;

// Level 1's realtime GI camera: draws the GI floor's irradiance from above into small targets and
// writes them out, first under the sky alone, then with the glow's emission set from here; later
// the GI debug overlay of the floor's system, drawn by the same camera.
public class GIShot : VudiDoverezor
{
    // The black slab above the floor whose underside is the system's one input point.
    public Renderer glow;

    void Update()
    {
        int frame = Time.frameCount;
        if (frame == 8)
        {
            Shoot("GI.png", 9, 9);
            DynamicGI.SetEmissive(glow, new Color(2, 0, 0, 1));
        }
        else if (frame == 9)
        {
            Shoot("GIEmissive.png", 9, 9);
        }
        else if (frame == 16)
        {
            // The reflection probe is done by now: the overlay shows the floor's irradiance.
            GIDebugVisualisation.texType = GITextureType.Irradiance;
            GIDebugVisualisation.PlayCycleMode();
        }
        else if (frame == 17)
        {
            Shoot("GIOverlay.png", 640, 480);
            GIDebugVisualisation.StopCycleMode();
        }
    }

    void Shoot(string name, int width, int height)
    {
        ShootCamera(GetComponent<Camera>(), name, width, height);
    }

    // The camera rendered into a fresh target of the size given, read back and written as PNG.
    public static void ShootCamera(Camera view, string name, int width, int height)
    {
        RenderTexture target = new RenderTexture(width, height, 24);
        RenderTexture previous = RenderTexture.active;
        view.targetTexture = target;
        view.Render();
        view.targetTexture = null;
        RenderTexture.active = target;
        Texture2D image = new Texture2D(width, height, TextureFormat.ARGB32, false);
        image.ReadPixels(new Rect(0, 0, width, height), 0, 0);
        image.Apply();
        RenderTexture.active = previous;
        byte[] bytes = image.EncodeToPNG();
        OrvexEngine.Object.Destroy(target);
        OrvexEngine.Object.Destroy(image);
        if (bytes == null)
        {
            Console.WriteLine("Could not encode " + name);
            return;
        }
        string folder = Environment.GetEnvironmentVariable("ORVEX_SAMPLE_OUTPUT");
        File.WriteAllBytes(string.IsNullOrEmpty(folder) ? name : Path.Combine(folder, name), bytes);
        Console.WriteLine("Wrote " + name);
    }
}
