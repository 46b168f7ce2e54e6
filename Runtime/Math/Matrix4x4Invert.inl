// The body of the 4x4 inverse's vector form, included once per instruction set by Matrix4x4.cpp:
// ORVEX_INVERT_NAME is the function's name, ORVEX_INVERT_AVX 1 where it is compiled for AVX.
// Every form gives the bits of the scalar elimination.

#if ORVEX_INVERT_AVX
#define ORVEX_SWAP_ROWS_IF BlendRowsIf
#else
#define ORVEX_SWAP_ROWS_IF SwapRowsIf
#endif

bool ORVEX_INVERT_NAME(const float* in, float* out)
{
    // Columns in, rows out of the transpose. The first column's magnitudes are taken before.
    __m128 r0 = _mm_loadu_ps(in + 0), r1 = _mm_loadu_ps(in + 4), r2 = _mm_loadu_ps(in + 8), r3 = _mm_loadu_ps(in + 12);
    const __m128 first = AbsLanes(r0);
    _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
    const __m128 zero = _mm_setzero_ps();
    const __m128 one = _mm_set1_ps(1.0f);
    int swaps;
    // The pivots as their columns' divisors take them: the back substitution's reciprocals.
    __m128 pivot0, pivot1, pivot2;

    // Column 0. The bottom-up swaps (a swap only when strictly larger) carry the larger magnitude
    // upwards: each compares the carried maximum with the next row up.
    {
        const __m128 a0 = ORVEX_LANE(first, 0), a1 = ORVEX_LANE(first, 1), a2 = ORVEX_LANE(first, 2),
                     a3 = ORVEX_LANE(first, 3);
        const __m128 swap23 = _mm_cmpgt_ps(a3, a2);
        const __m128 carried2 = _mm_max_ps(a3, a2);
        const __m128 swap12 = _mm_cmpgt_ps(carried2, a1);
        const __m128 swap01 = _mm_cmpgt_ps(_mm_max_ps(carried2, a1), a0);
        ORVEX_SWAP_ROWS_IF(r2, r3, swap23);
        ORVEX_SWAP_ROWS_IF(r1, r2, swap12);
        ORVEX_SWAP_ROWS_IF(r0, r1, swap01);
        swaps = (_mm_movemask_ps(swap01) & 1) | (_mm_movemask_ps(swap12) & 2) | (_mm_movemask_ps(swap23) & 4);
        pivot0 = ORVEX_LANE(r0, 0);
        const __m128 m = _mm_div_ps(_mm_movelh_ps(_mm_unpacklo_ps(r1, r2), r3), pivot0);
        const __m128 pivot = _mm_move_ss(r0, one);
        // Nothing is stored left of the first column yet.
        const __m128 keep = LaneMask(0, -1, -1, -1);
        r1 = _mm_sub_ps(_mm_and_ps(r1, keep), _mm_mul_ps(ORVEX_LANE(m, 0), pivot));
        r2 = _mm_sub_ps(_mm_and_ps(r2, keep), _mm_mul_ps(ORVEX_LANE(m, 1), pivot));
        r3 = _mm_sub_ps(_mm_and_ps(r3, keep), _mm_mul_ps(ORVEX_LANE(m, 2), pivot));
    }
    // Column 1, rows 1 to 3.
    {
        const __m128 a1 = AbsLanes(ORVEX_LANE(r1, 1)), a2 = AbsLanes(ORVEX_LANE(r2, 1)),
                     a3 = AbsLanes(ORVEX_LANE(r3, 1));
        const __m128 swap23 = _mm_cmpgt_ps(a3, a2);
        const __m128 swap12 = _mm_cmpgt_ps(_mm_max_ps(a3, a2), a1);
        ORVEX_SWAP_ROWS_IF(r2, r3, swap23);
        ORVEX_SWAP_ROWS_IF(r1, r2, swap12);
        swaps |= ((_mm_movemask_ps(swap12) & 1) << 3) | ((_mm_movemask_ps(swap23) & 1) << 4);
        pivot1 = ORVEX_LANE(r1, 1);
        const __m128 m = _mm_div_ps(_mm_unpacklo_ps(r2, r3), pivot1);
        const __m128 keep = LaneMask(-1, 0, -1, -1);
#if ORVEX_INVERT_AVX
        const __m128 pivot = _mm_blend_ps(r1, one, 2);
#else
        const __m128 pivot = _mm_or_ps(_mm_and_ps(r1, keep), _mm_setr_ps(0.0f, 1.0f, 0.0f, 0.0f));
#endif
        const __m128 subtracted = _mm_or_ps(_mm_cmpneq_ps(r1, zero), LaneMask(0, -1, -1, -1));
        r2 = EliminateRow(r2, ORVEX_LANE(m, 2), pivot, keep, subtracted);
        r3 = EliminateRow(r3, ORVEX_LANE(m, 3), pivot, keep, subtracted);
    }
    // Column 2, rows 2 and 3.
    {
        const __m128 swap23 = _mm_cmpgt_ps(AbsLanes(ORVEX_LANE(r3, 2)), AbsLanes(ORVEX_LANE(r2, 2)));
        ORVEX_SWAP_ROWS_IF(r2, r3, swap23);
        swaps |= (_mm_movemask_ps(swap23) & 1) << 5;
        pivot2 = ORVEX_LANE(r2, 2);
        const __m128 m = _mm_div_ps(ORVEX_LANE(r3, 2), pivot2);
        const __m128 keep = LaneMask(-1, -1, 0, -1);
#if ORVEX_INVERT_AVX
        const __m128 pivot = _mm_blend_ps(r2, one, 4);
#else
        const __m128 pivot = _mm_or_ps(_mm_and_ps(r2, keep), _mm_setr_ps(0.0f, 0.0f, 1.0f, 0.0f));
#endif
        const __m128 subtracted = _mm_or_ps(_mm_cmpneq_ps(r2, zero), LaneMask(0, 0, -1, -1));
        r3 = EliminateRow(r3, m, pivot, keep, subtracted);
    }
    // Any exact zero pivot fails; what was computed after it is dropped.
#if ORVEX_INVERT_AVX
    const __m128 diagonal = _mm_blend_ps(_mm_blend_ps(r0, r1, 2), _mm_blend_ps(r2, r3, 8), 12);
#else
    const __m128 diagonal = _mm_shuffle_ps(_mm_move_ss(r1, r0), _mm_shuffle_ps(r2, r3, _MM_SHUFFLE(3, 3, 2, 2)),
                                           _MM_SHUFFLE(2, 0, 1, 0));
#endif
    if (_mm_movemask_ps(_mm_cmpeq_ps(diagonal, zero)) != 0)
    {
        WriteZero(out);
        return false;
    }

    // Back substitution on the right halves in pivot order: each row scaled by the reciprocal of
    // its pivot and removed from the rows above it, the rows below taken from the bottom up.
#if ORVEX_INVERT_AVX
    // Three of the four reciprocals divide while the elimination goes on; only the last waits.
    const __m128 s0 = _mm_div_ps(one, pivot0), s1 = _mm_div_ps(one, pivot1), s2 = _mm_div_ps(one, pivot2),
                 s3 = _mm_div_ps(one, ORVEX_LANE(r3, 3));
    __m128 i3 = _mm_blend_ps(r3, one, 8);
    __m128 i2 = _mm_blend_ps(r2, _mm_setr_ps(0.0f, 0.0f, 1.0f, 0.0f), 12);
    __m128 i1 = _mm_blend_ps(r1, _mm_setr_ps(0.0f, 1.0f, 0.0f, 0.0f), 14);
#else
    const __m128 s = _mm_div_ps(one, diagonal);
    const __m128 s0 = ORVEX_LANE(s, 0), s1 = ORVEX_LANE(s, 1), s2 = ORVEX_LANE(s, 2), s3 = ORVEX_LANE(s, 3);
    __m128 i3 = _mm_or_ps(_mm_and_ps(r3, LaneMask(-1, -1, -1, 0)), _mm_setr_ps(0.0f, 0.0f, 0.0f, 1.0f));
    __m128 i2 = _mm_or_ps(_mm_and_ps(r2, LaneMask(-1, -1, 0, 0)), _mm_setr_ps(0.0f, 0.0f, 1.0f, 0.0f));
    __m128 i1 = _mm_or_ps(_mm_and_ps(r1, LaneMask(-1, 0, 0, 0)), _mm_setr_ps(0.0f, 1.0f, 0.0f, 0.0f));
#endif
    __m128 i0 = _mm_setr_ps(1.0f, 0.0f, 0.0f, 0.0f);
    i3 = _mm_mul_ps(i3, s3);
    __m128 v = _mm_sub_ps(i2, _mm_mul_ps(i3, ORVEX_LANE(r2, 3)));
    i2 = _mm_mul_ps(s2, v);
    v = _mm_sub_ps(i1, _mm_mul_ps(i3, ORVEX_LANE(r1, 3)));
    v = _mm_sub_ps(v, _mm_mul_ps(i2, ORVEX_LANE(r1, 2)));
    i1 = _mm_mul_ps(s1, v);
    v = _mm_sub_ps(i0, _mm_mul_ps(i3, ORVEX_LANE(r0, 3)));
    v = _mm_sub_ps(v, _mm_mul_ps(i2, ORVEX_LANE(r0, 2)));
    v = _mm_sub_ps(v, _mm_mul_ps(i1, ORVEX_LANE(r0, 1)));
    i0 = _mm_mul_ps(s0, v);

    // Rows out, columns in pivot order; each to the output column of its pivot's identity column.
    _MM_TRANSPOSE4_PS(i0, i1, i2, i3);
    const unsigned char* offsets = kPivotColumnOffsets.offsets[swaps];
    _mm_storeu_ps(out + offsets[0], i0);
    _mm_storeu_ps(out + offsets[1], i1);
    _mm_storeu_ps(out + offsets[2], i2);
    _mm_storeu_ps(out + offsets[3], i3);
    return true;
}

#undef ORVEX_SWAP_ROWS_IF
