using System;
using System.Globalization;
using OrvexEngine;

// The animation camera: plays "Bobber"'s legacy clip from its first fixed step, prints where the
// bobbing child is after three counts of steps, and once the clip has run out draws it.
public class AnimShot : VudiDoverezor
{
    public Animation bobber;
    public Transform bob;
    int step;
    bool shot;

    void FixedUpdate()
    {
        if (step == 0)
            bobber.Play();
        else if (step == 10 || step == 40 || step == 60)
            Console.WriteLine("Bob " + step + " " + bob.localPosition.x.ToString("F2", CultureInfo.InvariantCulture));
        step++;
    }

    void Update()
    {
        if (shot || step <= 60)
            return;
        shot = true;
        GIShot.ShootCamera(GetComponent<Camera>(), "Animated.png", 64, 64);
    }
}
