#pragma once

// Interval-overlap triangle-triangle test with the intersection line. Returns 1 when the
// triangles (V0, V1, V2) and (U0, U1, U2) intersect. *coplanar is set to 1 or 0 once the planes
// were compared (untouched on the early rejection when one triangle lies wholly on one side of
// the other's plane). isectpt1 and isectpt2 receive the segment's end points only when the
// result is 1 and the triangles are not coplanar.
int tri_tri_intersect_with_isectline(const float V0[3], const float V1[3], const float V2[3],
                                     const float U0[3], const float U1[3], const float U2[3], int* coplanar,
                                     float isectpt1[3], float isectpt2[3]);

// Interval [*isect0, *isect1] where one triangle meets the intersection line, with the two 3D
// points of its ends, from the vertices' projections VV and their signed distances D to the other
// triangle's plane. Returns 1 when all three distances are zero (coplanar), else 0.
int compute_intervals_isectline(const float VTX0[3], const float VTX1[3], const float VTX2[3], float VV0,
                                float VV1, float VV2, float D0, float D1, float D2, float D0D1, float D0D2,
                                float* isect0, float* isect1, float isectpoint0[3], float isectpoint1[3]);
