/*
 * Does arithmetic on unsigned integers held as arrays of 32-bit limbs, least significant limb
 * first, whose lengths the caller passes along. The small helpers work in place and hand a carry
 * or borrow back instead of growing the number; multiplication, division and the modular functions
 * are built on them. Multiplication and division collect their results in local vectors and copy
 * them out last, so an output may overlap an input. The Montgomery functions need an odd modulus
 * and the constant MonReducePrecomp derives from its lowest limb. Large powers and inverses go
 * through libcrypto, and the prime generator tests random candidates with those same powers.
 */
#include "RakNet/Sources/BigInt.h"

#include "RakNet/Sources/RakMemoryOverride.h"
#include "RakNet/Sources/SystemRandom.h"

#include <cstring>
#include <openssl/bn.h>
#include <openssl/err.h>
#include <vector>

namespace big
{
namespace
{
// The file name PrecomputeWindow gives RakNet's allocator with its allocation.
const char kBigIntFile[] = "RakNet/Sources/BigInt";
// Twice a limb's width: it holds the product of two limbs plus two more limbs, (2^32 - 1)^2 +
// 2(2^32 - 1) = 2^64 - 1, so the multiply loops cannot overflow.
typedef uint64_t LegPair;
typedef std::vector<Leg> Limbs;

// Limbs, least significant first, to and from libcrypto's numbers (little-endian bytes of each limb).
BIGNUM* ToBignum(const Leg* n, int limbs)
{
    std::vector<unsigned char> bytes((size_t)limbs * 4);
    for (int i = 0; i < limbs; ++i)
        for (int b = 0; b < 4; ++b)
            bytes[(size_t)(4 * i + b)] = (unsigned char)(n[i] >> (8 * b));
    // The caller owns the number and frees it; null means libcrypto could not allocate it.
    return BN_lebin2bn(bytes.data(), (int)bytes.size(), nullptr);
}

// Writes exactly limbs limbs, with zeros above a short value. A value that does not fit gives
// false and leaves n untouched.
bool FromBignum(const BIGNUM* value, Leg* n, int limbs)
{
    std::vector<unsigned char> bytes((size_t)limbs * 4);
    if (BN_bn2lebinpad(value, bytes.data(), (int)bytes.size()) < 0)
        return false;
    for (int i = 0; i < limbs; ++i)
    {
        Leg limb = 0;
        for (int b = 3; b >= 0; --b)
            limb = (limb << 8) | bytes[(size_t)(4 * i + b)];
        n[i] = limb;
    }
    return true;
}

// r = base^exponent mod m through libcrypto, in constant time; false for an even or zero modulus.
bool BignumExpMod(const Leg* base, int base_limbs, const Leg* exponent, int exponent_limbs, const Leg* m,
                  int m_limbs, Leg* result)
{
    BN_CTX* context = BN_CTX_new();
    BIGNUM* b = ToBignum(base, base_limbs);
    BIGNUM* e = ToBignum(exponent, exponent_limbs);
    BIGNUM* mod = ToBignum(m, m_limbs);
    BIGNUM* r = BN_new();
    // The odd modulus is a condition of the Montgomery exponentiation below; the zero test comes
    // first because BN_mod cannot divide by zero.
    bool ok = context != nullptr && b != nullptr && e != nullptr && mod != nullptr && r != nullptr &&
              !BN_is_zero(mod) && BN_is_odd(mod);
    if (ok)
    {
        BN_set_flags(e, BN_FLG_CONSTTIME);
        // The base is reduced first, so it may be longer or larger than the modulus. The result is
        // written only when each step before it has succeeded.
        ok = BN_mod(b, b, mod, context) == 1 &&
             BN_mod_exp_mont_consttime(r, b, e, mod, context, nullptr) == 1 && FromBignum(r, result, m_limbs);
    }
    // The free functions accept null, so this one path also serves when some of the allocations
    // failed.
    BN_free(r);
    BN_free(mod);
    BN_free(e);
    BN_free(b);
    BN_CTX_free(context);
    return ok;
}
} // namespace

const unsigned char Bits256[256] = {
    0, 1, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 4, 4, 4, 4, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5,
    6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6,
    7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7,
    7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7,
    8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8,
    8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8,
    8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8,
    8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8,
};

// Counts the bits up to and including the highest set one, 0 for zero. It finds the highest
// nonzero byte, looks that byte up and adds the bits below it: 0x00010000 gives 16 + Bits256[1] =
// 17.
int Degree(Leg v)
{
    if (v >> 16)
        return v >> 24 ? 24 + Bits256[v >> 24] : 16 + Bits256[v >> 16];
    return v >> 8 ? 8 + Bits256[v >> 8] : Bits256[v];
}

// The number of limbs in use once zero limbs at the top are left out; 0 means the value is zero,
// whatever the array's length.
int LimbDegree(const Leg* n, int limbs)
{
    while (limbs > 0 && n[limbs - 1] == 0)
        --limbs;
    return limbs;
}

// Bit length of the whole number: the limbs {0, 1}, which stand for 2^32, give 32 + 1 = 33.
int Degree(const Leg* n, int limbs)
{
    const int used = LimbDegree(n, limbs);
    return used == 0 ? 0 : (used - 1) * 32 + Degree(n[used - 1]);
}

// Goes from the top limb down, as the highest limb that differs decides; equal numbers give false.
bool Less(int limbs, const Leg* lhs, const Leg* rhs)
{
    for (int i = limbs - 1; i >= 0; --i)
        if (lhs[i] != rhs[i])
            return lhs[i] < rhs[i];
    return false;
}

bool Greater(int limbs, const Leg* lhs, const Leg* rhs)
{
    return Less(limbs, rhs, lhs);
}

bool Equal(int limbs, const Leg* lhs, const Leg* rhs)
{
    return memcmp(lhs, rhs, (size_t)limbs * sizeof(Leg)) == 0;
}

// Limbs beyond the shorter number's end count as zero, so {5} and {5, 0} compare as equal and
// Equal can be built from two calls of this.
bool Less(const Leg* lhs, int lhs_limbs, const Leg* rhs, int rhs_limbs)
{
    const int limbs = lhs_limbs > rhs_limbs ? lhs_limbs : rhs_limbs;
    for (int i = limbs - 1; i >= 0; --i)
    {
        const Leg a = i < lhs_limbs ? lhs[i] : 0;
        const Leg b = i < rhs_limbs ? rhs[i] : 0;
        if (a != b)
            return a < b;
    }
    return false;
}

bool Greater(const Leg* lhs, int lhs_limbs, const Leg* rhs, int rhs_limbs)
{
    return Less(rhs, rhs_limbs, lhs, lhs_limbs);
}

bool Equal(const Leg* lhs, int lhs_limbs, const Leg* rhs, int rhs_limbs)
{
    return !Less(lhs, lhs_limbs, rhs, rhs_limbs) && !Less(rhs, rhs_limbs, lhs, lhs_limbs);
}

bool GreaterOrEqual(const Leg* lhs, int lhs_limbs, const Leg* rhs, int rhs_limbs)
{
    return !Less(lhs, lhs_limbs, rhs, rhs_limbs);
}

// A second limb in use already puts the value above any 32-bit number; otherwise the lowest limb
// decides, and an empty number counts as zero.
bool Greater32(const Leg* lhs, int lhs_limbs, Leg rhs)
{
    if (LimbDegree(lhs, lhs_limbs) > 1)
        return true;
    return lhs_limbs > 0 && lhs[0] > rhs;
}

bool Equal32(const Leg* lhs, int lhs_limbs, Leg rhs)
{
    if (lhs_limbs == 0)
        return rhs == 0;
    return lhs[0] == rhs && LimbDegree(lhs + 1, lhs_limbs - 1) == 0;
}

// memmove, not memcpy: source and destination may overlap.
void Set(Leg* lhs, int limbs, const Leg* rhs)
{
    memmove(lhs, rhs, (size_t)limbs * sizeof(Leg));
}

// Fits a number to another length: a longer destination is filled up with zeros, a shorter one
// keeps just the low limbs. BarrettModulus and SquareRoot use the second case to drop top limbs.
void Set(Leg* lhs, int lhs_limbs, const Leg* rhs, int rhs_limbs)
{
    const int copy = lhs_limbs < rhs_limbs ? lhs_limbs : rhs_limbs;
    memmove(lhs, rhs, (size_t)copy * sizeof(Leg));
    for (int i = copy; i < lhs_limbs; ++i)
        lhs[i] = 0;
}

void Set32(Leg* lhs, int lhs_limbs, const Leg rhs)
{
    if (lhs_limbs <= 0)
        return;
    lhs[0] = rhs;
    for (int i = 1; i < lhs_limbs; ++i)
        lhs[i] = 0;
}

// Takes shifts from 0 to 31 and returns the bits pushed out at the top: {0x80000001} shifted by 1
// leaves {2} and returns 1. Zero has its own branch because a 32-bit limb cannot be shifted by 32,
// as the carry line would then do.
Leg ShiftLeft(int limbs, Leg* out, const Leg* in, int shift)
{
    if (shift == 0)
    {
        Set(out, limbs, in);
        return 0;
    }
    Leg carry = 0;
    for (int i = 0; i < limbs; ++i)
    {
        // Read before out[i] is written, so a number can be shifted in place.
        const Leg x = in[i];
        out[i] = (x << shift) | carry;
        carry = x >> (32 - shift);
    }
    return carry;
}

// Walks from the top limb down, since the bits leaving a limb enter the one below it. The bits
// that fall out of limb 0 are lost, and the shift must stay between 0 and 31.
void ShiftRight(int limbs, Leg* out, const Leg* in, int shift)
{
    if (shift == 0)
    {
        Set(out, limbs, in);
        return;
    }
    Leg carry = 0;
    for (int i = limbs - 1; i >= 0; --i)
    {
        const Leg x = in[i];
        out[i] = (x >> shift) | carry;
        carry = x << (32 - shift);
    }
}

// Two's complement: flip the bits and add 1, with the starting carry as that 1. The result is
// 2^(32 limbs) - in, and zero stays zero because the last carry is dropped.
void Negate(int limbs, Leg* out, const Leg* in)
{
    Leg carry = 1;
    for (int i = 0; i < limbs; ++i)
    {
        const LegPair sum = (LegPair)(Leg)~in[i] + carry;
        out[i] = (Leg)sum;
        carry = (Leg)(sum >> 32);
    }
}

// Flips the bits below the highest set one, which itself stays set, and returns the bit length of
// the top used limb, not of the whole number. For 1010 binary the mask is 111, so n becomes 1101
// and 4 is returned.
int BitNot(Leg* n, int limbs)
{
    const int used = LimbDegree(n, limbs);
    if (used == 0)
        return 0;
    const int topBits = Degree(n[used - 1]);
    for (int i = 0; i < used - 1; ++i)
        n[i] = ~n[i];
    // The bits below the top limb's highest set bit.
    n[used - 1] ^= topBits >= 2 ? ((Leg)1 << (topBits - 1)) - 1 : 0;
    return topBits;
}

void LimbNot(Leg* n, int limbs)
{
    for (int i = 0; i < limbs; ++i)
        n[i] = ~n[i];
}

void Xor(int limbs, Leg* out, const Leg* in)
{
    for (int i = 0; i < limbs; ++i)
        out[i] ^= in[i];
}

// Needs limbs_a >= limbs_b, as the first loop reads both numbers up to limbs_b; out takes limbs_a
// limbs. The return value, 0 or 1, is the carry out of the top limb, which the caller has to place
// or ignore knowingly.
Leg Add(Leg* out, const Leg* in_a, int limbs_a, const Leg* in_b, int limbs_b)
{
    LegPair carry = 0;
    int i = 0;
    for (; i < limbs_b; ++i)
    {
        carry += (LegPair)in_a[i] + in_b[i];
        out[i] = (Leg)carry;
        carry >>= 32;
    }
    // The shorter number is used up; only the carry still travels through the rest of the longer
    // one.
    for (; i < limbs_a; ++i)
    {
        carry += in_a[i];
        out[i] = (Leg)carry;
        carry >>= 32;
    }
    return (Leg)carry;
}

Leg Add(Leg* inout, int limbs, const Leg* in, int limbs_in)
{
    return Add(inout, inout, limbs, in, limbs_in);
}

Leg Add32(Leg* inout, int limbs, Leg n)
{
    LegPair carry = n;
    // Stops as soon as nothing is left to carry, so the limbs above stay untouched.
    for (int i = 0; i < limbs && carry != 0; ++i)
    {
        carry += inout[i];
        inout[i] = (Leg)carry;
        carry >>= 32;
    }
    return (Leg)carry;
}

// Also needs limbs_a >= limbs_b. It returns -1 when b is larger than a, and out then holds the
// difference wrapped modulo 2^(32 limbs_a).
int32_t Subtract(Leg* out, const Leg* in_a, int limbs_a, const Leg* in_b, int limbs_b)
{
    int64_t borrow = 0;
    int i = 0;
    for (; i < limbs_b; ++i)
    {
        borrow += (int64_t)in_a[i] - in_b[i];
        out[i] = (Leg)borrow;
        // The sum is signed, so the shift leaves 0 or -1 for the next limb: 0 - 1 stores
        // 0xFFFFFFFF and passes on -1.
        borrow >>= 32;
    }
    for (; i < limbs_a; ++i)
    {
        borrow += in_a[i];
        out[i] = (Leg)borrow;
        borrow >>= 32;
    }
    return borrow < 0 ? -1 : 0;
}

int32_t Subtract(Leg* inout, int limbs, const Leg* in, int limbs_in)
{
    return Subtract(inout, inout, limbs, in, limbs_in);
}

// Starts with -n as the borrow and stops once it is paid off; -1 means n was larger than the
// number.
int32_t Subtract32(Leg* inout, int limbs, Leg n)
{
    int64_t borrow = -(int64_t)n;
    for (int i = 0; i < limbs && borrow != 0; ++i)
    {
        borrow += inout[i];
        inout[i] = (Leg)borrow;
        borrow >>= 32;
    }
    return borrow < 0 ? -1 : 0;
}

// A += B << S in one pass for S from 0 to 31, without storing the shifted number. The return value
// joins the addition's carry with the bits of B that were shifted past the top.
Leg AddLeftShift32(int limbs, Leg* A, const Leg* B, Leg S)
{
    LegPair carry = 0;
    Leg previous = 0;
    for (int i = 0; i < limbs; ++i)
    {
        const Leg shifted = S == 0 ? B[i] : (B[i] << S) | (previous >> (32 - S));
        // Kept for the next limb, which takes over this one's top S bits.
        previous = B[i];
        carry += (LegPair)A[i] + shifted;
        A[i] = (Leg)carry;
        carry >>= 32;
    }
    const Leg top = S == 0 ? 0 : previous >> (32 - S);
    return (Leg)(carry + top);
}

// A = B * M; the returned limb is the top of the product, which A has no room for. A may be B.
Leg Multiply32(int limbs, Leg* A, const Leg* B, Leg M)
{
    LegPair carry = 0;
    for (int i = 0; i < limbs; ++i)
    {
        carry += (LegPair)B[i] * M;
        A[i] = (Leg)carry;
        carry >>= 32;
    }
    return (Leg)carry;
}

// A = A * B + C in place. ToInt appends digits with it: 1 with B = 16 and C = 15 becomes 31.
Leg MultiplyAdd32(int limbs, Leg* A, Leg B, Leg C)
{
    LegPair carry = C;
    for (int i = 0; i < limbs; ++i)
    {
        carry += (LegPair)A[i] * B;
        A[i] = (Leg)carry;
        carry >>= 32;
    }
    return (Leg)carry;
}

// A += B * M. The returned limb belongs just above A's last one; the multiplications and MonReduce
// depend on storing it there.
Leg AddMultiply32(int limbs, Leg* A, const Leg* B, Leg M)
{
    LegPair carry = 0;
    for (int i = 0; i < limbs; ++i)
    {
        carry += (LegPair)B[i] * M + A[i];
        A[i] = (Leg)carry;
        carry >>= 32;
    }
    return (Leg)carry;
}

// Schoolbook multiplication: row i adds x * y[i] starting at limb i. Its carry goes to limb i +
// limbs, which no earlier row has reached, so it can be assigned rather than added.
void SimpleMultiply(int limbs, Leg* product, const Leg* x, const Leg* y)
{
    Limbs result((size_t)limbs * 2, 0);
    for (int i = 0; i < limbs; ++i)
        result[(size_t)(i + limbs)] = AddMultiply32(limbs, result.data() + i, x, y[i]);
    Set(product, 2 * limbs, result.data());
}

// The product modulo 2^(32 limbs). Row i covers only limbs - i limbs, since all it would add above
// them lies outside the result.
void SimpleMultiplyLowHalf(int limbs, Leg* product, const Leg* x, const Leg* y)
{
    Limbs result((size_t)limbs, 0);
    for (int i = 0; i < limbs; ++i)
        AddMultiply32(limbs - i, result.data() + i, x, y[i]);
    Set(product, limbs, result.data());
}

// Writes 2 * limbs limbs. Short or odd lengths go to SimpleMultiply; others are split in halves,
// which replaces four half products by three. In decimal, 12 * 34 has low 2 * 4 = 8, high 1 * 3 =
// 3 and middle (1 + 2)(3 + 4) - 8 - 3 = 10, giving 300 + 100 + 8 = 408.
void Multiply(int limbs, Leg* product, const Leg* x, const Leg* y)
{
    if (limbs < 30 || (limbs & 1) != 0)
    {
        SimpleMultiply(limbs, product, x, y);
        return;
    }
    // Karatsuba: the halves' products, and the middle one from the sums of the halves.
    const int half = limbs / 2;
    Limbs low((size_t)limbs), high((size_t)limbs), sumX((size_t)half), sumY((size_t)half),
        middle((size_t)limbs);
    Multiply(half, low.data(), x, y);
    Multiply(half, high.data(), x + half, y + half);
    const Leg carryX = Add(sumX.data(), x, half, x + half, half);
    const Leg carryY = Add(sumY.data(), y, half, y + half, half);
    Multiply(half, middle.data(), sumX.data(), sumY.data());
    // The full middle product has limbs + 1 limbs: the carries of the half sums come back here.
    Limbs mid((size_t)limbs + 1, 0);
    Set(mid.data(), limbs, middle.data());
    // A carry out of sumX stands for one more limb worth 1 above it, so the true product also
    // contains sumY moved up by half limbs.
    if (carryX)
        mid[(size_t)limbs] += Add(mid.data() + half, half, sumY.data(), half);
    if (carryY)
        mid[(size_t)limbs] += Add(mid.data() + half, half, sumX.data(), half);
    if (carryX && carryY)
        ++mid[(size_t)limbs];
    // Leaves the sum of the two mixed products, which cannot be negative.
    Subtract(mid.data(), limbs + 1, low.data(), limbs);
    Subtract(mid.data(), limbs + 1, high.data(), limbs);
    Limbs result((size_t)limbs * 2, 0);
    Set(result.data(), limbs, low.data());
    Set(result.data() + limbs, limbs, high.data());
    // The middle part overlaps the top of low and the bottom of high, so it is added with carry
    // rather than copied.
    Add(result.data() + half, limbs + half, mid.data(), limbs + 1);
    Set(product, 2 * limbs, result.data());
}

// Saves almost half the limb products of SimpleMultiply, since x[i] * x[j] and x[j] * x[i] are the
// same.
void SimpleSquare(int limbs, Leg* product, const Leg* x)
{
    Limbs result((size_t)limbs * 2, 0);
    // The cross products once, doubled by a shift, then the squares of the limbs.
    for (int i = 0; i < limbs; ++i)
        result[(size_t)(i + limbs)] =
            AddMultiply32(limbs - i - 1, result.data() + 2 * i + 1, x + i + 1, x[i]);
    // No bit is lost at the top: twice the cross products is at most the square, which fits in 2 *
    // limbs limbs.
    ShiftLeft(2 * limbs, result.data(), result.data(), 1);
    LegPair carry = 0;
    for (int i = 0; i < limbs; ++i)
    {
        const LegPair square = (LegPair)x[i] * x[i];
        carry += (LegPair)result[(size_t)(2 * i)] + (Leg)square;
        result[(size_t)(2 * i)] = (Leg)carry;
        carry >>= 32;
        carry += (LegPair)result[(size_t)(2 * i + 1)] + (square >> 32);
        result[(size_t)(2 * i + 1)] = (Leg)carry;
        carry >>= 32;
    }
    Set(product, 2 * limbs, result.data());
}

// Splits like Multiply, but from a longer length on, as SimpleSquare is cheaper than
// SimpleMultiply. The doubled cross product needs one limb more than limbs, for the bit ShiftLeft
// returns.
void Square(int limbs, Leg* product, const Leg* x)
{
    if (limbs < 40 || (limbs & 1) != 0)
    {
        SimpleSquare(limbs, product, x);
        return;
    }
    // The two half squares, plus twice the product of the halves.
    const int half = limbs / 2;
    Limbs low((size_t)limbs), high((size_t)limbs), cross((size_t)limbs);
    Square(half, low.data(), x);
    Square(half, high.data(), x + half);
    Multiply(half, cross.data(), x, x + half);
    Limbs twice((size_t)limbs + 1, 0);
    twice[(size_t)limbs] = ShiftLeft(limbs, twice.data(), cross.data(), 1);
    Limbs result((size_t)limbs * 2, 0);
    Set(result.data(), limbs, low.data());
    Set(result.data() + limbs, limbs, high.data());
    Add(result.data() + half, limbs + half, twice.data(), limbs + 1);
    Set(product, 2 * limbs, result.data());
}

// Brings down one limb at a time from the top; the divisor must not be zero.
Leg Modulus32(int limbs, const Leg* n, Leg divisor)
{
    LegPair remainder = 0;
    for (int i = limbs - 1; i >= 0; --i)
        remainder = ((remainder << 32) | n[i]) % divisor;
    return (Leg)remainder;
}

// Replaces n by the quotient and returns the remainder. The remainder stays below the divisor, so
// each step's quotient fits in one limb.
Leg Divide32(int limbs, Leg* n, Leg divisor)
{
    LegPair remainder = 0;
    for (int i = limbs - 1; i >= 0; --i)
    {
        const LegPair current = (remainder << 32) | n[i];
        n[i] = (Leg)(current / divisor);
        remainder = current % divisor;
    }
    return (Leg)remainder;
}

// Returns false for a zero divisor and then writes nothing. out_q takes limbs_a limbs and out_r
// limbs_b, and either may be null when it isn't wanted. Both are copied out at the end, so they
// may overlap the inputs.
bool Divide(const Leg* in_a, int limbs_a, const Leg* in_b, int limbs_b, Leg* out_q, Leg* out_r)
{
    const int n = LimbDegree(in_b, limbs_b);
    if (n == 0)
        return false;
    Limbs quotient((size_t)(limbs_a > 0 ? limbs_a : 1), 0);
    Limbs remainder((size_t)limbs_b, 0);
    const int used = LimbDegree(in_a, limbs_a);
    // A dividend below the divisor is its own remainder, and the quotient stays zero. This also
    // ensures used >= n for the long division.
    if (Less(in_a, used, in_b, n))
        Set(remainder.data(), limbs_b, in_a, used);
    else if (n == 1)
    {
        Set(quotient.data(), limbs_a, in_a, limbs_a);
        remainder[0] = Divide32(limbs_a, quotient.data(), in_b[0]);
    }
    else
    {
        // Long division by limbs: both shifted until the divisor's top bit is set, each quotient
        // limb estimated from the remainder's top two limbs and corrected at most twice.
        const int shift = 32 - Degree(in_b[n - 1]);
        Limbs v((size_t)n), u((size_t)used + 1, 0);
        ShiftLeft(n, v.data(), in_b, shift);
        // The extra limb takes the bits shifted out of the top, giving the first quotient step a
        // limb above the divisor's length.
        u[(size_t)used] = ShiftLeft(used, u.data(), in_a, shift);
        const LegPair base = (LegPair)1 << 32;
        for (int j = used - n; j >= 0; --j)
        {
            const LegPair top = ((LegPair)u[(size_t)(j + n)] << 32) | u[(size_t)(j + n - 1)];
            LegPair qhat = top / v[(size_t)(n - 1)];
            LegPair rhat = top % v[(size_t)(n - 1)];
            // Checks the estimate against the divisor's second limb as well. Once rhat reaches
            // 2^32 the check can no longer fail, and rhat << 32 would overflow, hence the break.
            while (qhat >= base || qhat * v[(size_t)(n - 2)] > ((rhat << 32) | u[(size_t)(j + n - 2)]))
            {
                --qhat;
                rhat += v[(size_t)(n - 1)];
                if (rhat >= base)
                    break;
            }
            // u[j .. j + n] -= qhat * v
            int64_t borrow = 0;
            LegPair carry = 0;
            for (int i = 0; i < n; ++i)
            {
                carry += qhat * v[(size_t)i];
                borrow += (int64_t)u[(size_t)(i + j)] - (int64_t)(Leg)carry;
                u[(size_t)(i + j)] = (Leg)borrow;
                borrow >>= 32;
                carry >>= 32;
            }
            borrow += (int64_t)u[(size_t)(j + n)] - (int64_t)carry;
            u[(size_t)(j + n)] = (Leg)borrow;
            if (borrow < 0)
            {
                // The estimate was one too large: add the divisor back.
                --qhat;
                LegPair sum = 0;
                for (int i = 0; i < n; ++i)
                {
                    sum += (LegPair)u[(size_t)(i + j)] + v[(size_t)i];
                    u[(size_t)(i + j)] = (Leg)sum;
                    sum >>= 32;
                }
                // The carry of this addition cancels the borrow that made the limb wrap.
                u[(size_t)(j + n)] += (Leg)sum;
            }
            if (j < limbs_a)
                quotient[(size_t)j] = (Leg)qhat;
        }
        Limbs shiftedBack((size_t)n);
        // The remainder was scaled along with the divisor, so shifting it back gives the real one;
        // the quotient is the same with or without the scaling.
        ShiftRight(n, shiftedBack.data(), u.data(), shift);
        Set(remainder.data(), limbs_b, shiftedBack.data(), n);
    }
    if (out_q != nullptr)
        Set(out_q, limbs_a, quotient.data(), limbs_a);
    if (out_r != nullptr)
        Set(out_r, limbs_b, remainder.data(), limbs_b);
    return true;
}

bool Modulus(const Leg* in_a, int limbs_a, const Leg* in_b, int limbs_b, Leg* out)
{
    return Divide(in_a, limbs_a, in_b, limbs_b, nullptr, out);
}

// The double-length product is complete before r is written, so r may be either factor.
void MulMod(int limbs, const Leg* in_a, const Leg* in_b, const Leg* in_m, Leg* r)
{
    Limbs product((size_t)limbs * 2);
    Multiply(limbs, product.data(), in_a, in_b);
    Modulus(product.data(), 2 * limbs, in_m, limbs, r);
}

void GCD(const Leg* a, int a_limbs, const Leg* b, int b_limbs, Leg* output)
{
    const int limbs = a_limbs < b_limbs ? a_limbs : b_limbs;
    Limbs x((size_t)limbs), y((size_t)limbs);
    // gcd(a, 0) = a.
    if (LimbDegree(b, b_limbs) == 0)
    {
        Set(output, limbs, a, a_limbs);
        return;
    }
    if (LimbDegree(a, a_limbs) == 0)
    {
        Set(output, limbs, b, b_limbs);
        return;
    }
    // Euclid by alternating remainders.
    if (GreaterOrEqual(a, a_limbs, b, b_limbs))
    {
        Modulus(a, a_limbs, b, b_limbs, x.data());
        Set(y.data(), limbs, b, b_limbs);
    }
    else
    {
        Modulus(b, b_limbs, a, a_limbs, x.data());
        Set(y.data(), limbs, a, a_limbs);
    }
    if (LimbDegree(y.data(), limbs) == 0)
    {
        Set(output, limbs, x.data());
        return;
    }
    // y holds the last divisor and x the last remainder. For 48 and 18 the pair (y, x) goes (18,
    // 12), (12, 6), (6, 0), and the answer is 6.
    while (LimbDegree(x.data(), limbs) != 0)
    {
        Limbs r((size_t)limbs);
        Modulus(y.data(), limbs, x.data(), limbs, r.data());
        y.swap(x);
        x.swap(r);
    }
    Set(output, limbs, y.data());
}

// Finds the inverse of a modulo b and writes b_limbs limbs. It returns false for a zero modulus,
// for numbers that share a factor and for a failure in libcrypto.
bool InvMod(const Leg* a, int a_limbs, const Leg* b, int b_limbs, Leg* result)
{
    BN_CTX* context = BN_CTX_new();
    BIGNUM* x = ToBignum(a, a_limbs);
    BIGNUM* m = ToBignum(b, b_limbs);
    BIGNUM* r = BN_new();
    bool ok = context != nullptr && x != nullptr && m != nullptr && r != nullptr && !BN_is_zero(m);
    if (ok)
    {
        // Marks the error queue so that only entries added by this attempt are removed and earlier
        // ones stay for their owner.
        ERR_set_mark();
        ok = BN_mod_inverse(r, x, m, context) != nullptr && FromBignum(r, result, b_limbs);
        // A missing inverse is an answer here, not an error to keep.
        ERR_pop_to_mark();
    }
    BN_free(r);
    BN_free(m);
    BN_free(x);
    BN_CTX_free(context);
    return ok;
}

// Inverse modulo 2^32; even numbers have none and give 0. The start x = n is already right in 3
// bits, because an odd square is 1 modulo 8. For n = 3 the first step gives 3 * (2 - 9) = -21, and
// 3 * -21 = -63 is 1 modulo 64.
Leg MulInverse32(Leg n)
{
    if ((n & 1) == 0)
        return 0;
    // Newton's iteration doubles the correct bits: 3, 6, 12, 24, 48.
    Leg x = n;
    for (int i = 0; i < 4; ++i)
        x *= 2 - n * x;
    return x;
}

// Inverse of an odd number modulo 2^(32 limbs); false for an even one. It starts with one correct
// limb and each round doubles that, so 4 limbs take two rounds.
bool MulInverse(int limbs, const Leg* u, Leg* v)
{
    if (limbs <= 0 || (u[0] & 1) == 0)
        return false;
    Limbs x((size_t)limbs, 0), t((size_t)limbs);
    x[0] = MulInverse32(u[0]);
    for (int correct = 1; correct < limbs; correct *= 2)
    {
        // x = x * (2 - u * x) modulo 2^(32 limbs)
        SimpleMultiplyLowHalf(limbs, t.data(), u, x.data());
        Negate(limbs, t.data(), t.data());
        Add32(t.data(), limbs, 2);
        SimpleMultiplyLowHalf(limbs, x.data(), x.data(), t.data());
    }
    Set(v, limbs, x.data());
    return true;
}

// Gives -modulus0^-1 modulo 2^32, the mInv of the Montgomery functions. The modulus must be odd,
// and only its lowest limb matters.
Leg MonReducePrecomp(Leg modulus0)
{
    return 0u - MulInverse32(modulus0);
}

// Divides the 2 * limbs number s by R = 2^(32 limbs) modulo m, and uses s up on the way. Each u
// makes the lowest remaining limb zero: with m = 3, mInv = 0x55555555 and s = 1, u * 3 + 1 is
// 2^32, so limb 0 clears, the carry is 1 and the result is 1.
void MonReduce(int limbs, Leg* s, const Leg* m, Leg mInv, Leg* result)
{
    for (int i = 0; i < limbs; ++i)
    {
        const Leg u = s[i] * mInv;
        // Limb i becomes zero and keeps this step's carry limb.
        s[i] = AddMultiply32(limbs, s + i, m, u);
    }
    // The carry kept in limb i belongs at limb i + limbs, so adding the low half to the high half
    // settles them all. One subtraction is enough to bring an overflow back into limbs limbs, but
    // the result may still be m or more.
    const Leg carry = Add(result, s + limbs, limbs, s, limbs);
    if (carry)
        Subtract(result, limbs, m, limbs);
}

// Gives a * b * R^-1 modulo m. For two factors in Montgomery form, aR and bR, that is abR, so the
// form is kept through a chain of products.
void MonPro(int limbs, const Leg* a, const Leg* b, const Leg* m, Leg mInv, Leg* result)
{
    Limbs t((size_t)limbs * 2);
    Multiply(limbs, t.data(), a, b);
    MonReduce(limbs, t.data(), m, mInv, result);
}

// Brings n into Montgomery form, n * 2^(32 m_limbs) modulo m, by placing it above m_limbs zero
// limbs. With m = 7 and n = 3, 2^32 leaves 4, so r is 12 modulo 7 = 5.
void MonInputResidue(const Leg* n, int n_limbs, const Leg* m, int m_limbs, Leg* r)
{
    Limbs shifted((size_t)(n_limbs + m_limbs), 0);
    Set(shifted.data() + m_limbs, n_limbs, n);
    Modulus(shifted.data(), n_limbs + m_limbs, m, m_limbs, r);
}

// Leaves Montgomery form in place, by reducing n with an empty upper half.
void MonFinish(int limbs, Leg* n, const Leg* m, Leg mInv)
{
    Limbs t((size_t)limbs * 2, 0);
    Set(t.data(), limbs, n);
    MonReduce(limbs, t.data(), m, mInv, n);
    // The reduced value is at most m here, so a single subtraction makes it fully reduced.
    if (!Less(limbs, n, m))
        Subtract(n, limbs, m, limbs);
}

// Works from Montgomery form to Montgomery form, and sets v to zero when u has no inverse modulo
// m.
void MonInverse(int limbs, const Leg* u, const Leg* m, Leg mInv, Leg* v)
{
    // u = a R: its inverse is a^-1 R^-1, and a^-1 R is that times R^2.
    Limbs inverse((size_t)limbs), once((size_t)limbs);
    if (!InvMod(u, limbs, m, limbs, inverse.data()))
    {
        Set32(v, limbs, 0);
        return;
    }
    MonInputResidue(inverse.data(), limbs, m, limbs, once.data());
    MonInputResidue(once.data(), limbs, m, limbs, v);
}

// Builds the odd powers of base: entry i is base^(2i + 1), each the one before times the square.
// With window_bits = 4 there are 8 entries, up to base^15. The array comes from
// RakNet::OP_NEW_ARRAY and belongs to the caller; null means the allocation failed.
Leg* PrecomputeWindow(const Leg* base, const Leg* m, int limbs, Leg mInv, int window_bits)
{
    const int count = 1 << (window_bits - 1);
    Leg* table = RakNet::OP_NEW_ARRAY<Leg>(count * limbs, kBigIntFile, __LINE__);
    if (table == nullptr)
        return nullptr;
    Limbs square((size_t)limbs);
    MonPro(limbs, base, base, m, mInv, square.data());
    Set(table, limbs, base);
    for (int i = 1; i < count; ++i)
        MonPro(limbs, table + (i - 1) * limbs, square.data(), m, mInv, table + i * limbs);
    return table;
}

void MonExpMod(const Leg* base, const Leg* exponent, int exponent_limbs, const Leg* m, int m_limbs, Leg mInv,
               Leg* result)
{
    // Out of Montgomery form, the power through libcrypto, and back.
    Limbs plain((size_t)m_limbs), power((size_t)m_limbs, 0);
    // Converted in a copy, so the caller's base keeps its Montgomery form.
    Set(plain.data(), m_limbs, base);
    MonFinish(m_limbs, plain.data(), m, mInv);
    if (!BignumExpMod(plain.data(), m_limbs, exponent, exponent_limbs, m, m_limbs, power.data()))
    {
        Set32(result, m_limbs, 0);
        return;
    }
    MonInputResidue(power.data(), m_limbs, m, m_limbs, result);
}

// Takes and returns ordinary numbers, not Montgomery form. The unnamed argument is ignored, which
// is why RabinMillerPrimeTest can pass 0. An even or zero modulus or a libcrypto failure gives
// zero.
void ExpMod(const Leg* base, int base_limbs, const Leg* exponent, int exponent_limbs, const Leg* m,
            int m_limbs, Leg, Leg* result)
{
    if (!BignumExpMod(base, base_limbs, exponent, exponent_limbs, m, m_limbs, result))
        Set32(result, m_limbs, 0);
}

Leg ExpMod(Leg n, Leg e, Leg m)
{
    if (n == 0 || m < 2)
        return 0;
    if (e == 0)
        return 1;
    if (e == 1)
        return n;
    // Square and multiply over the exponent's bits, with 64-bit products of values below m. For
    // 3^5 modulo 7 the result goes 3, 3, 12 modulo 7 = 5, while base goes 3, 2, 4.
    LegPair result = 1;
    LegPair base = n % m;
    while (e != 0)
    {
        if (e & 1)
            result = result * base % m;
        base = base * base % m;
        e >>= 1;
    }
    return (Leg)result;
}

// Prepares the reciprocal once per modulus, so that BarrettModulus can reduce many numbers without
// dividing. Both must be given the same m and limb count.
void BarrettModulusPrecomp(int limbs, const Leg* m, Leg* mu)
{
    // floor(2^(64 limbs) / m); its top limb (1 for a modulus with its top bit set) is implied.
    Limbs numerator((size_t)(2 * limbs + 1), 0), quotient((size_t)(2 * limbs + 1));
    numerator[(size_t)(2 * limbs)] = 1;
    Divide(numerator.data(), 2 * limbs + 1, m, limbs, quotient.data(), nullptr);
    Set(mu, limbs, quotient.data());
}

void BarrettModulus(int limbs, const Leg* v, const Leg* m, const Leg* mu, Leg* result)
{
    // q = floor(floor(v / b^(k-1)) * mu / b^(k+1)), r = v - q m, then at most a few subtractions.
    const int k = limbs;
    Limbs fullMu((size_t)(k + 1), 0), q1((size_t)(k + 1), 0), q2((size_t)(2 * k + 2), 0);
    Set(fullMu.data(), k, mu);
    // Puts back the top limb that BarrettModulusPrecomp left out of mu.
    fullMu[(size_t)k] = 1;
    Set(q1.data(), k + 1, v + k - 1, k + 1);
    SimpleMultiply(k + 1, q2.data(), q1.data(), fullMu.data());
    Limbs q3((size_t)(k + 1), 0), product((size_t)(2 * k + 2), 0), mWide((size_t)(k + 1), 0);
    Set(q3.data(), k + 1, q2.data() + k + 1, k + 1);
    Set(mWide.data(), k + 1, m, k);
    SimpleMultiply(k + 1, product.data(), q3.data(), mWide.data());
    Limbs r((size_t)(k + 1), 0);
    // Only the low k + 1 limbs are subtracted. The true difference is a small multiple of m and
    // fits in them, so a borrow out of the top can be ignored.
    Subtract(r.data(), v, k + 1, product.data(), k + 1);
    while (!Less(r.data(), k + 1, m, k))
        Subtract(r.data(), k + 1, m, k);
    Set(result, k, r.data(), k + 1);
}

// square has 2 * limbs limbs, root has limbs. For 9 the estimates run 1, 5, 3, 3, and the repeat
// ends the loop. True says only that the iteration settled: 8 settles on 3 as well, so whoever
// needs an exact root has to square it and compare.
bool SquareRoot(int limbs, const Leg* square, Leg* root)
{
    // Newton's iteration from the upper half: r' = ceil((square / r + r) / 2).
    Limbs r((size_t)limbs), q((size_t)(2 * limbs)), s((size_t)(2 * limbs) + 1);
    Set(r.data(), limbs, square + limbs);
    // A zero start would make the first division fail.
    if (LimbDegree(r.data(), limbs) == 0)
        r[0] = 1;
    for (int step = 0; step < 64; ++step)
    {
        if (!Divide(square, 2 * limbs, r.data(), limbs, q.data(), nullptr))
            return false;
        Set(s.data(), 2 * limbs + 1, q.data(), 2 * limbs);
        Add(s.data(), 2 * limbs + 1, r.data(), limbs);
        // Adding 1 before the halving shift rounds the mean up.
        Add32(s.data(), 2 * limbs + 1, 1);
        ShiftRight(2 * limbs + 1, s.data(), s.data(), 1);
        if (Equal(s.data(), 2 * limbs + 1, r.data(), limbs))
        {
            Set(root, limbs, r.data());
            return true;
        }
        Set(r.data(), limbs, s.data(), 2 * limbs + 1);
    }
    Set(root, limbs, r.data());
    return false;
}

// Reads digits in the given base, most significant first, and returns the number of limbs used. 0
// reports a failure: a missing string, room for fewer than two limbs, a digit not below base or a
// value too long for max_limbs. lhs may then hold a partial value.
int ToInt(Leg* lhs, int max_limbs, const char* rhs, Leg base)
{
    if (max_limbs <= 1 || rhs == nullptr)
        return 0;
    Set32(lhs, max_limbs, 0);
    int used = 1;
    for (const char* c = rhs; *c != 0; ++c)
    {
        // Lower case is moved to upper case first; 'A' is 65, so subtracting 55 makes it 10.
        const Leg digit =
            *c >= '0' && *c <= '9' ? (Leg)(*c - '0') : (Leg)(((*c >= 'a' && *c <= 'z') ? *c - 32 : *c) - 55);
        if (digit >= base)
            return 0;
        const Leg carry = MultiplyAdd32(used, lhs, base, digit);
        if (carry != 0)
        {
            if (used >= max_limbs)
                return 0;
            // The number has outgrown its limbs, so the carry becomes the new top one.
            lhs[used++] = carry;
        }
    }
    return used;
}

// False means n is certainly not prime; true means k random bases found no proof against it. For
// 13, 12 = 3 * 2^2 gives d = 3 and s = 2; base 2 yields 8, then 64 modulo 13 = 12 = n - 1, which
// passes.
bool RabinMillerPrimeTest(const Leg* n, int limbs, Leg k)
{
    const int used = LimbDegree(n, limbs);
    if (used == 0)
        return false;
    // Settles 0 to 3 here, so that n - 3 below is not zero when it serves as a modulus.
    if (used == 1 && n[0] < 4)
        return n[0] == 2 || n[0] == 3;
    if ((n[0] & 1) == 0)
        return false;
    // n - 1 = d 2^s with d odd.
    Limbs nMinusOne((size_t)limbs), d((size_t)limbs), nMinusThree((size_t)limbs);
    Set(nMinusOne.data(), limbs, n);
    Subtract32(nMinusOne.data(), limbs, 1);
    Set(d.data(), limbs, nMinusOne.data());
    int s = 0;
    while ((d[0] & 1) == 0)
    {
        ShiftRight(limbs, d.data(), d.data(), 1);
        ++s;
    }
    Set(nMinusThree.data(), limbs, n);
    Subtract32(nMinusThree.data(), limbs, 3);
    Limbs a((size_t)limbs), x((size_t)limbs), square((size_t)(2 * limbs));
    for (Leg round = 0; round < k; ++round)
    {
        // A base in [2, n - 2] from the system's random source.
        Limbs random((size_t)limbs + 1);
        RakNet::FillSystemRandom(random.data(), random.size() * sizeof(Leg));
        // The random number is one limb longer than n, which keeps the remainders close to evenly
        // spread; they lie in [0, n - 4] before 2 is added.
        Modulus(random.data(), limbs + 1, nMinusThree.data(), limbs, a.data());
        Add32(a.data(), limbs, 2);
        ExpMod(a.data(), limbs, d.data(), limbs, n, limbs, 0, x.data());
        if (Equal32(x.data(), limbs, 1) || Equal(limbs, x.data(), nMinusOne.data()))
            continue;
        bool witness = true;
        // Squares up to s - 1 times in search of n - 1. For n = 9 and base 2 the values are 2, 4
        // and 7, never 8, so 2 proves that 9 is composite.
        for (int i = 1; i < s && witness; ++i)
        {
            Multiply(limbs, square.data(), x.data(), x.data());
            Modulus(square.data(), 2 * limbs, n, limbs, x.data());
            if (Equal(limbs, x.data(), nMinusOne.data()))
                witness = false;
        }
        if (witness)
            return false;
    }
    return true;
}

// Draws fresh random numbers until one passes 40 rounds; limbs must be at least 1.
void GenerateStrongPseudoPrime(Leg* n, int limbs)
{
    do
    {
        RakNet::FillSystemRandom(n, (size_t)limbs * sizeof(Leg));
        // The top bit gives the prime its full length of 32 * limbs bits, and the low bit makes it
        // odd, as an even candidate would be rejected anyway.
        n[limbs - 1] |= 0x80000000u;
        n[0] |= 1;
    } while (!RabinMillerPrimeTest(n, limbs, 40));
}
} // namespace big
