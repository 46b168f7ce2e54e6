using System;
using System.Globalization;
using OrvexEngine;

// Level 1's effects camera: in its first update starts the screen's movie and prints its loop; in
// its sixth runs each particle system it holds for one and a half seconds from the start, then draws
// the particle stage into a 64 x 64 target and writes it out; then a negative size given to "Legacy"
// is stored as 0.
public class EffectsShot : VudiDoverezor
{
    public ParticleSystem[] systems;
    public MovieTexture movie;
    int updates;

    void Update()
    {
        if (++updates == 1)
        {
            movie.Play();
            Console.WriteLine("Movie loop " + movie.loop);
        }
        if (updates != 6)
            return;
        foreach (ParticleSystem system in systems)
            system.Simulate(1.5f, true);
        GIShot.ShootCamera(GetComponent<Camera>(), "Effects.png", 64, 64);
        ParticleEmitter legacy = GameObject.Find("Legacy").GetComponent<ParticleEmitter>();
        legacy.minSize = -3;
        Console.WriteLine("Legacy particles " + legacy.particleCount + " minSize " +
                          legacy.minSize.ToString("F2", CultureInfo.InvariantCulture));
    }
}
