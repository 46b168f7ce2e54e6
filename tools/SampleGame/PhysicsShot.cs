using OrvexEngine;

// Level 1's physics camera: after the hundredth fixed step, when the crate has had two seconds to
// fall onto the floor, draws the stage into a 64 x 64 target and writes it out.
public class PhysicsShot : VudiDoverezor
{
    int steps;

    void FixedUpdate()
    {
        if (++steps == 100)
            GIShot.ShootCamera(GetComponent<Camera>(), "Physics.png", 64, 64);
    }
}
