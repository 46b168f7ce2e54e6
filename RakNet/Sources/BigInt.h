/*
 * Declares free functions over raw limb arrays: comparison, copying, shifts, the basic operations,
 * and modular, Montgomery and Barrett arithmetic with prime generation. No type ties an array to
 * its length, so the caller has to keep the count and pass it correctly each time. Montgomery work
 * follows an order: MonReducePrecomp gives the constant passed on as mInv, MonInputResidue brings
 * a value into Montgomery form, MonPro and MonExpMod work on that form, and MonFinish leads back
 * to the ordinary one.
 */
#pragma once

// Arithmetic on large unsigned integers held as arrays of 32-bit limbs, least significant first,
// with the limb count passed beside every operand. Results go to arrays the caller provides.
#include <cstdint>

namespace big
{
// A 256-bit number takes 8 of these. The product of two limbs can reach 0xFFFFFFFE00000001, so
// multiplying them needs a 64-bit intermediate.
typedef uint32_t Leg;

// Bit length of every byte value.
extern const unsigned char Bits256[256];

int Degree(Leg v);
int LimbDegree(const Leg* n, int limbs);
int Degree(const Leg* n, int limbs);

bool Less(int limbs, const Leg* lhs, const Leg* rhs);
bool Greater(int limbs, const Leg* lhs, const Leg* rhs);
bool Equal(int limbs, const Leg* lhs, const Leg* rhs);
// Here each operand has its own count after its array, so numbers of different lengths can be
// compared without padding. The forms above share one leading count.
bool Less(const Leg* lhs, int lhs_limbs, const Leg* rhs, int rhs_limbs);
bool Greater(const Leg* lhs, int lhs_limbs, const Leg* rhs, int rhs_limbs);
bool Equal(const Leg* lhs, int lhs_limbs, const Leg* rhs, int rhs_limbs);
bool GreaterOrEqual(const Leg* lhs, int lhs_limbs, const Leg* rhs, int rhs_limbs);
bool Greater32(const Leg* lhs, int lhs_limbs, Leg rhs);
bool Equal32(const Leg* lhs, int lhs_limbs, Leg rhs);

void Set(Leg* lhs, int limbs, const Leg* rhs);
void Set(Leg* lhs, int lhs_limbs, const Leg* rhs, int rhs_limbs);
void Set32(Leg* lhs, int lhs_limbs, const Leg rhs);
// 0 <= shift < 32; out may be in. ShiftLeft returns the bits shifted out at the top.
Leg ShiftLeft(int limbs, Leg* out, const Leg* in, int shift);
void ShiftRight(int limbs, Leg* out, const Leg* in, int shift);
void Negate(int limbs, Leg* out, const Leg* in);
int BitNot(Leg* n, int limbs);
void LimbNot(Leg* n, int limbs);
void Xor(int limbs, Leg* out, const Leg* in);

// out has no count of its own; its size has to be worked out from limbs_a and limbs_b. The next
// form works in place on inout instead.
Leg Add(Leg* out, const Leg* in_a, int limbs_a, const Leg* in_b, int limbs_b);
Leg Add(Leg* inout, int limbs, const Leg* in, int limbs_in);
Leg Add32(Leg* inout, int limbs, Leg n);
int32_t Subtract(Leg* out, const Leg* in_a, int limbs_a, const Leg* in_b, int limbs_b);
int32_t Subtract(Leg* inout, int limbs, const Leg* in, int limbs_in);
int32_t Subtract32(Leg* inout, int limbs, Leg n);
Leg AddLeftShift32(int limbs, Leg* A, const Leg* B, Leg S);
Leg Multiply32(int limbs, Leg* A, const Leg* B, Leg M);
Leg MultiplyAdd32(int limbs, Leg* A, Leg B, Leg C);
Leg AddMultiply32(int limbs, Leg* A, const Leg* B, Leg M);
void SimpleMultiply(int limbs, Leg* product, const Leg* x, const Leg* y);
void SimpleMultiplyLowHalf(int limbs, Leg* product, const Leg* x, const Leg* y);
void Multiply(int limbs, Leg* product, const Leg* x, const Leg* y);
void SimpleSquare(int limbs, Leg* product, const Leg* x);
void Square(int limbs, Leg* product, const Leg* x);

Leg Modulus32(int limbs, const Leg* n, Leg divisor);
Leg Divide32(int limbs, Leg* n, Leg divisor);
bool Modulus(const Leg* in_a, int limbs_a, const Leg* in_b, int limbs_b, Leg* out);
bool Divide(const Leg* in_a, int limbs_a, const Leg* in_b, int limbs_b, Leg* out_q, Leg* out_r);
void MulMod(int limbs, const Leg* in_a, const Leg* in_b, const Leg* in_m, Leg* r);
void GCD(const Leg* a, int a_limbs, const Leg* b, int b_limbs, Leg* output);
bool InvMod(const Leg* a, int a_limbs, const Leg* b, int b_limbs, Leg* result);
Leg MulInverse32(Leg n);
bool MulInverse(int limbs, const Leg* u, Leg* v);

// Limbs are stored lowest first, so modulus0 is m[0]. Montgomery reduction needs an odd modulus,
// because an even one has no inverse modulo 2^32.
Leg MonReducePrecomp(Leg modulus0);
// t has 2 * limbs limbs and is overwritten.
void MonReduce(int limbs, Leg* s, const Leg* m, Leg mInv, Leg* result);
// A Montgomery product carries an extra factor: for R = 2^(32 * limbs) it is a * b / R mod m. With
// both inputs in the form x * R, the result is in that form again.
void MonPro(int limbs, const Leg* a, const Leg* b, const Leg* m, Leg mInv, Leg* result);
void MonInputResidue(const Leg* n, int n_limbs, const Leg* m, int m_limbs, Leg* r);
void MonFinish(int limbs, Leg* n, const Leg* m, Leg mInv);
void MonInverse(int limbs, const Leg* u, const Leg* m, Leg mInv, Leg* v);
// base^1, base^3, ... base^(2^w - 1) in Montgomery form; free with the transport's array delete.
Leg* PrecomputeWindow(const Leg* base, const Leg* m, int limbs, Leg mInv, int window_bits);
void MonExpMod(const Leg* base, const Leg* exponent, int exponent_limbs, const Leg* m, int m_limbs, Leg mInv,
               Leg* result);
void ExpMod(const Leg* base, int base_limbs, const Leg* exponent, int exponent_limbs, const Leg* m,
            int m_limbs, Leg mInv, Leg* result);
Leg ExpMod(Leg n, Leg e, Leg m);
// mu depends on the modulus alone, so one precomputation serves any number of reductions by the
// same m.
void BarrettModulusPrecomp(int limbs, const Leg* m, Leg* mu);
void BarrettModulus(int limbs, const Leg* v, const Leg* m, const Leg* mu, Leg* result);
bool SquareRoot(int limbs, const Leg* square, Leg* root);
int ToInt(Leg* lhs, int max_limbs, const char* rhs, Leg base = 10);
bool RabinMillerPrimeTest(const Leg* n, int limbs, Leg k);
void GenerateStrongPseudoPrime(Leg* n, int limbs);
} // namespace big
