/*
 * Checks the big-integer routines and the RSA class against two independent libraries, GMP and
 * libcrypto. A randomized test runs operands of growing length through the arithmetic and compares
 * almost every result with GMP, limb by limb. A second test pins hand-picked values and failure
 * returns, and a third round-trips messages through generated RSA keys. Numbers travel as arrays
 * of 32-bit limbs, least significant first, and the caller sizes each output buffer. The random
 * generators have fixed seeds, so a failure repeats, but adding or removing a draw changes the
 * operands that follow it.
 */
#include "RakNet/Sources/BigInt.h"
#include "RakNet/Sources/RSACrypt.h"

#include <gtest/gtest.h>

#include <gmp.h>
#include <openssl/bn.h>
#include <random>
#include <vector>

using big::Leg;
typedef std::vector<Leg> Number;

namespace
{
// GMP's view of a limb array, as the oracle.
struct Oracle
{
    // Owned from constructor to destructor, so an Oracle is declared in place and passed around by
    // reference, never copied.
    mpz_t value;
    explicit Oracle(const Number& n)
    {
        mpz_init(value);
        // The -1 means least significant limb first, and the zeros mean native byte order with no
        // unused bits in a limb.
        mpz_import(value, n.size(), -1, sizeof(Leg), 0, 0, n.data());
    }
    Oracle() { mpz_init(value); }
    ~Oracle() { mpz_clear(value); }
    Number Limbs(size_t count) const
    {
        // mpz_export writes significant limbs only, and none for zero, so the prefilled zeros pad
        // the result to count limbs. A value too wide for count limbs is not exported, which would
        // overrun the buffer, and comes back as all zeros.
        Number out(count, 0);
        size_t written = 0;
        if (mpz_sizeinbase(value, 2) <= count * 32)
            mpz_export(out.data(), &written, -1, sizeof(Leg), 0, 0, value);
        return out;
    }
};

Number Random(std::mt19937& random, int limbs)
{
    Number n((size_t)limbs);
    for (Leg& limb : n)
        limb = (Leg)random();
    // Some operands with empty high limbs and runs of ones, where carries go wrong.
    if (random() % 4 == 0)
        n[(size_t)limbs - 1] = 0;
    // With a single limb this is the same limb as the one cleared above, and the ones win. Needs
    // limbs >= 1.
    if (random() % 5 == 0)
        n[0] = 0xFFFFFFFFu;
    return n;
}
} // namespace

TEST(BigNumberTests, ArithmeticAgreesWithTheOracleOnRandomOperandsOfOneToSixtyFourLimbs)
{
    std::mt19937 random(2027);
    for (int limbs = 1; limbs <= 64; ++limbs)
    {
        for (int trial = 0; trial < 3; ++trial)
        {
            const Number a = Random(random, limbs);
            const Number b = Random(random, limbs);
            Oracle A(a), B(b), expected;

            Number product((size_t)limbs * 2);
            big::Multiply(limbs, product.data(), a.data(), b.data());
            mpz_mul(expected.value, A.value, B.value);
            ASSERT_EQ(product, expected.Limbs((size_t)limbs * 2)) << "multiply " << limbs;

            big::Square(limbs, product.data(), a.data());
            mpz_mul(expected.value, A.value, A.value);
            ASSERT_EQ(product, expected.Limbs((size_t)limbs * 2)) << "square " << limbs;

            Number sum(a);
            // Add works in place on the copy of a and returns the carry apart from the sum. The
            // oracle's extra top limb is that carry: 0xFFFFFFFF + 1 gives limbs 0 and 1.
            const Leg carry = big::Add(sum.data(), limbs, b.data(), limbs);
            mpz_add(expected.value, A.value, B.value);
            Number expectedSum = expected.Limbs((size_t)limbs + 1);
            EXPECT_EQ(carry, expectedSum[(size_t)limbs]);
            expectedSum.pop_back();
            ASSERT_EQ(sum, expectedSum) << "add " << limbs;

            // A divisor of fewer limbs, with its top limb set.
            const int divisorLimbs = 1 + (int)(random() % (unsigned)limbs);
            Number divisor = Random(random, divisorLimbs);
            // Random may have cleared this limb. Setting one random bit keeps the divisor nonzero
            // and its stated length exact, while the position of its highest bit still varies.
            divisor[(size_t)divisorLimbs - 1] |= 1u << (random() % 32);
            Oracle D(divisor), quotient, remainder;
            Number q((size_t)limbs), r((size_t)divisorLimbs);
            ASSERT_TRUE(big::Divide(a.data(), limbs, divisor.data(), divisorLimbs, q.data(), r.data()));
            mpz_fdiv_qr(quotient.value, remainder.value, A.value, D.value);
            ASSERT_EQ(q, quotient.Limbs((size_t)limbs)) << "quotient " << limbs << "/" << divisorLimbs;
            ASSERT_EQ(r, remainder.Limbs((size_t)divisorLimbs))
                << "remainder " << limbs << "/" << divisorLimbs;

            // Powers and inverses modulo an odd modulus.
            Number m(b);
            // Montgomery arithmetic needs an odd modulus, because only odd numbers have an inverse
            // modulo 2^32. The top bit set on the next line makes m use its full length, so a is
            // below 2 * m but may still exceed m.
            m[0] |= 1;
            m[(size_t)limbs - 1] |= 0x80000000u;
            Oracle M(m), power;
            // The exponent can have an empty top limb or be zero, where the power is 1.
            const Number exponent = Random(random, 1 + (int)(random() % 4));
            Oracle E(exponent);
            Number result((size_t)limbs);
            big::ExpMod(a.data(), limbs, exponent.data(), (int)exponent.size(), m.data(), limbs,
                        big::MonReducePrecomp(m[0]), result.data());
            mpz_powm(power.value, A.value, E.value, M.value);
            ASSERT_EQ(result, power.Limbs((size_t)limbs)) << "power " << limbs;

            Oracle inverse;
            const bool exists = mpz_invert(inverse.value, A.value, M.value) != 0;
            Number inv((size_t)limbs);
            // Both sides must first agree on whether an inverse exists; the value is compared only
            // if it does, as GMP leaves it undefined otherwise.
            ASSERT_EQ(big::InvMod(a.data(), limbs, m.data(), limbs, inv.data()), exists) << limbs;
            if (exists)
            {
                ASSERT_EQ(inv, inverse.Limbs((size_t)limbs));
            }

            // Montgomery: into the form, a product, and out again is a * b mod m.
            const Leg mInv = big::MonReducePrecomp(m[0]);
            Number am((size_t)limbs), bm((size_t)limbs), pm((size_t)limbs), reduced((size_t)limbs);
            // Operands are reduced below m before entering the form a * R mod m. MonPro yields a *
            // b * R mod m, and MonFinish removes the last R in place. In small numbers, m = 5 and
            // R = 8 turn 2 and 4 into 1 and 2; the product step gives 4, and leaving the form
            // gives 3, which is 8 mod 5.
            big::Modulus(a.data(), limbs, m.data(), limbs, reduced.data());
            big::MonInputResidue(reduced.data(), limbs, m.data(), limbs, am.data());
            big::Modulus(b.data(), limbs, m.data(), limbs, reduced.data());
            big::MonInputResidue(reduced.data(), limbs, m.data(), limbs, bm.data());
            big::MonPro(limbs, am.data(), bm.data(), m.data(), mInv, pm.data());
            big::MonFinish(limbs, pm.data(), m.data(), mInv);
            Oracle mulmod;
            mpz_mul(mulmod.value, A.value, B.value);
            mpz_mod(mulmod.value, mulmod.value, M.value);
            ASSERT_EQ(pm, mulmod.Limbs((size_t)limbs)) << "montgomery " << limbs;

            // Barrett's reduction of a double-length value.
            Number mu((size_t)limbs), barrett((size_t)limbs);
            big::BarrettModulusPrecomp(limbs, m.data(), mu.data());
            // The buffer still holds the square of a, so the product is computed again.
            big::Multiply(limbs, product.data(), a.data(), b.data());
            big::BarrettModulus(limbs, product.data(), m.data(), mu.data(), barrett.data());
            ASSERT_EQ(barrett, mulmod.Limbs((size_t)limbs)) << "barrett " << limbs;

            Number g((size_t)limbs);
            big::GCD(a.data(), limbs, b.data(), limbs, g.data());
            Oracle gcd;
            mpz_gcd(gcd.value, A.value, B.value);
            ASSERT_EQ(g, gcd.Limbs((size_t)limbs)) << "gcd " << limbs;

            Number v((size_t)limbs), check((size_t)limbs);
            // An inverse modulo 2^(32 * limbs) exists because m is odd. Only the low half of the
            // product matters: 3 * 0xAAAAAAAB is 0x200000001, whose low limb is 1.
            ASSERT_TRUE(big::MulInverse(limbs, m.data(), v.data()));
            big::SimpleMultiplyLowHalf(limbs, check.data(), m.data(), v.data());
            ASSERT_TRUE(big::Equal32(check.data(), limbs, 1)) << "inverse mod 2^k " << limbs;
        }
    }
}

TEST(BigNumberTests, SmallCasesOfTheHelpers)
{
    // Degrees count from one, leaving 0 to mean that no bit is set.
    EXPECT_EQ(big::Degree((Leg)1), 1);
    EXPECT_EQ(big::Degree((Leg)0x80000000u), 32);
    EXPECT_EQ(big::Degree((Leg)0), 0);
    const Leg low[3] = {5, 0, 0};
    EXPECT_EQ(big::LimbDegree(low, 3), 1);
    Leg parsed[2];
    // The return value is the number of limbs used, and 0 reports a bad digit. 123456789012
    // exceeds 2^32, so it takes two limbs, with 28 in the upper one.
    EXPECT_EQ(big::ToInt(parsed, 2, "ff", 16), 1);
    EXPECT_EQ(parsed[0], 255u);
    EXPECT_EQ(big::ToInt(parsed, 2, "g", 16), 0);
    EXPECT_EQ(big::ToInt(parsed, 2, "123456789012", 10), 2);
    EXPECT_EQ(((uint64_t)parsed[1] << 32 | parsed[0]), 123456789012ull);
    const Leg zero[2] = {0, 0};
    Leg q[2], r[2];
    EXPECT_FALSE(big::Divide(low, 2, zero, 2, q, r));
    const Leg two = 2, four = 4;
    Leg inverse;
    EXPECT_FALSE(big::InvMod(&two, 1, &four, 1, &inverse));
    EXPECT_EQ(big::ExpMod(3, 4, 7), 4u);
    // An exponent of one returns the base as passed, 9 and not 2.
    EXPECT_EQ(big::ExpMod(9, 1, 7), 9u);
    EXPECT_EQ(big::ExpMod(0, 5, 7), 0u);
    EXPECT_EQ(big::ExpMod(5, 0, 7), 1u);
    EXPECT_EQ(big::MulInverse32(3) * 3u, 1u);
    // Even numbers have no inverse modulo 2^32, which is reported as 0.
    EXPECT_EQ(big::MulInverse32(4), 0u);
    // 561 = 3 * 11 * 17 is a Carmichael number, which passes the plain Fermat test for every base
    // coprime to it, so rejecting it takes the stronger Rabin-Miller check.
    const Leg n561 = 561, n65537 = 65537;
    EXPECT_FALSE(big::RabinMillerPrimeTest(&n561, 1, 40));
    EXPECT_TRUE(big::RabinMillerPrimeTest(&n65537, 1, 40));
    // sqrt of a square, and a value two limbs wide.
    const Leg square[2] = {0x00000000u, 0x00000001u};
    Leg root;
    big::SquareRoot(1, square, &root);
    EXPECT_EQ(root, 65536u);
    Leg shifted[2] = {0x80000001u, 1};
    // Bit 31 of the low limb moves into the upper one, making it 1 * 2 + 1 = 3; the return value
    // is what left the top limb.
    EXPECT_EQ(big::ShiftLeft(2, shifted, shifted, 1), 0u);
    EXPECT_EQ(shifted[0], 2u);
    EXPECT_EQ(shifted[1], 3u);
    Leg negated[2];
    // Two's complement over two limbs: 2^64 - 5.
    big::Negate(2, negated, low);
    EXPECT_EQ(negated[0], 0xFFFFFFFBu);
    EXPECT_EQ(negated[1], 0xFFFFFFFFu);
}

TEST(RSACryptTests, KeysRoundTripEveryMessageAndAgreeWithLibcrypto)
{
    RakNet::RSACrypt rsa;
    // With no key loaded, encrypt has to fail before using its buffers, hence the nulls.
    EXPECT_FALSE(rsa.encrypt(nullptr, nullptr));
    ASSERT_TRUE(rsa.generatePrivateKey(16));
    EXPECT_EQ(rsa.getFactorLimbs(), 8);
    EXPECT_EQ(rsa.getModLimbs(), 16);
    EXPECT_EQ(rsa.getPublicExponent(), 65537u);
    Number modulus(16), p(8), q(8);
    rsa.getPublicModulus(modulus.data());
    rsa.getPrivateP(p.data());
    rsa.getPrivateQ(q.data());
    EXPECT_TRUE(big::Greater(8, p.data(), q.data()));

    RakNet::RSACrypt client;
    ASSERT_TRUE(client.setPublicKey(modulus.data(), 16, rsa.getPublicExponent()));
    std::mt19937 random(3);
    BN_CTX* context = BN_CTX_new();
    for (int trial = 0; trial < 1000; ++trial)
    {
        Number message(16);
        for (Leg& limb : message)
            limb = (Leg)random();
        // RSA returns a message only modulo the key's modulus, so the message must be smaller.
        // Clearing two bits keeps it below 2^510, the least product of two full 256-bit primes.
        message[15] &= 0x3FFFFFFFu;
        Number cipher(16), back(16);
        ASSERT_TRUE(client.encrypt(cipher.data(), message.data()));
        ASSERT_TRUE(rsa.decrypt(back.data(), cipher.data()));
        ASSERT_EQ(back, message) << trial;
        // A round trip alone would miss an error that encrypt and decrypt share, so the first
        // ciphertexts are also computed independently.
        if (trial < 20)
        {
            // The same power through libcrypto.
            BIGNUM* m = BN_lebin2bn((const unsigned char*)message.data(), 64, nullptr);
            BIGNUM* n = BN_lebin2bn((const unsigned char*)modulus.data(), 64, nullptr);
            BIGNUM* e = BN_new();
            BIGNUM* c = BN_new();
            BN_set_word(e, 65537);
            BN_mod_exp(c, m, e, n, context);
            Number expected(16);
            // Pads with zeros to all 64 bytes, so a ciphertext with empty high limbs still
            // compares equal.
            BN_bn2lebinpad(c, (unsigned char*)expected.data(), 64);
            EXPECT_EQ(cipher, expected);
            BN_free(c);
            BN_free(e);
            BN_free(n);
            BN_free(m);
        }
    }
    BN_CTX_free(context);

    // Either order of primes stores the greater as p.
    RakNet::RSACrypt swapped;
    ASSERT_TRUE(swapped.setPrivateKey(q.data(), p.data(), 8));
    Number p2(8);
    swapped.getPrivateP(p2.data());
    EXPECT_EQ(p2, p);
}
