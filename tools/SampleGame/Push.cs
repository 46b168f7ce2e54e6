using System;
using System.Globalization;
using OrvexEngine;

// Level 1's "Physics Ball": its first fixed call turns gravity off, doubles the mass and pushes it
// along +x with an impulse of 4 (2 units a second); at call 51 (50 steps) it prints where it is,
// its speed and mass, its collider's own material and what a small sphere round x = -100 overlaps.
public class Push : VudiDoverezor
{
    int calls;

    void FixedUpdate()
    {
        Rigidbody body = (Rigidbody)GetComponent(typeof(Rigidbody));
        if (calls++ == 0)
        {
            body.useGravity = false;
            body.mass = 2;
            body.AddForce(new Vector3(4, 0, 0), ForceMode.Impulse);
            return;
        }
        if (calls != 51)
            return;
        CultureInfo c = CultureInfo.InvariantCulture;
        Console.WriteLine(name + " step 50 x " + body.position.x.ToString("F3", c) + " vx " + body.velocity.x.ToString("F3", c) +
                          " mass " + body.mass.ToString("F1", c));
        Collider own = (Collider)GetComponent(typeof(Collider));
        PhysicMaterial material = own.material;
        Console.WriteLine(name + " material " + material.name + " same " + (own.sharedMaterial == material));
        Console.WriteLine("Physics overlap " + Physics.OverlapSphere(new Vector3(-100, 2.5f, 3), 0.5f).Length);
    }
}
