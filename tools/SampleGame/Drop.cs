using System;
using System.Globalization;
using OrvexEngine;

// Level 1's falling crates: a Transform at the start of fixed call n + 1 holds the pose after n
// steps; each prints its height after 10, 20 and 30 steps of free fall, its first touch of the
// floor, and after 100 steps whether it has come to rest on the floor; with rays on, then what
// three rays down onto the stage hit.
public class Drop : VudiDoverezor
{
    public bool rays = true;
    int calls;
    float previous;

    void FixedUpdate()
    {
        int steps = calls++;
        float y = transform.position.y;
        if (steps == 10 || steps == 20 || steps == 30)
            Console.WriteLine(name + " step " + steps + " y " + y.ToString("F3", CultureInfo.InvariantCulture));
        if (steps == 100)
            Console.WriteLine(name + " rest " + (Math.Abs(y - 1) <= 0.02f && Math.Abs(y - previous) <= 1e-4f));
        if (steps == 100 && rays)
        {
            // Down onto the crate, past it onto the floor (the crate's layer 11 left out), and beside both.
            Cast(new Vector3(-100, 10, 0), Physics.AllLayers);
            Cast(new Vector3(-100, 10, 0), ~(1 << 11));
            Cast(new Vector3(-95, 10, 0), Physics.AllLayers);
        }
        previous = y;
    }

    static string Text(Vector3 v)
    {
        return "(" + v.x.ToString("F1", CultureInfo.InvariantCulture) + ", " + v.y.ToString("F1", CultureInfo.InvariantCulture) +
               ", " + v.z.ToString("F1", CultureInfo.InvariantCulture) + ")";
    }

    static void Cast(Vector3 from, int layerMask)
    {
        RaycastHit hit;
        if (!Physics.Raycast(from, new Vector3(0, -1, 0), out hit, float.PositiveInfinity, layerMask))
        {
            Console.WriteLine("Raycast miss");
            return;
        }
        Console.WriteLine("Raycast " + hit.collider.gameObject.name + " point " + Text(hit.point) + " normal " + Text(hit.normal) +
                          " distance " + hit.distance.ToString("F1", CultureInfo.InvariantCulture));
    }

    void OnCollisionEnter(Collision collision)
    {
        Console.WriteLine("OnCollisionEnter " + name);
    }
}
