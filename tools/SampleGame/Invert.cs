using OrvexEngine;

// The main camera's effect after the opaque objects: the scene so far, background included,
// turned into its negative; the transparent objects draw over the result.
public class Invert : VudiDoverezor
{
    public Material material;

    [ImageEffectOpaque]
    void OnRenderImage(RenderTexture source, RenderTexture destination)
    {
        Graphics.Blit(source, destination, material);
    }
}
