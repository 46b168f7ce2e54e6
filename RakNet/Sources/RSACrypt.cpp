#include "RakNet/Sources/RSACrypt.h"

#include "RakNet/Sources/RakMemoryOverride.h"

#include <vector>

namespace RakNet
{
namespace
{
const char kRSACryptFile[] = "RakNet/Sources/RSACrypt";
typedef std::vector<big::Leg> Limbs;
} // namespace

RSACrypt::RSACrypt()
    : p(nullptr)
    , p_inv(0)
    , q(nullptr)
    , q_inv(0)
    , qInv(nullptr)
    , dP(nullptr)
    , dQ(nullptr)
    , factor_limbs(0)
    , e(0)
    , modulus(nullptr)
    , mod_inv(0)
    , mod_limbs(0)
{
}

RSACrypt::~RSACrypt()
{
    cleanup();
}

void RSACrypt::cleanup()
{
    for (big::Leg** array : {&p, &q, &qInv, &dP, &dQ, &modulus})
    {
        OP_DELETE_ARRAY(*array, kRSACryptFile, __LINE__);
        *array = nullptr;
    }
    factor_limbs = 0;
    mod_limbs = 0;
    e = 0;
    p_inv = q_inv = mod_inv = 0;
}

bool RSACrypt::generatePrivateKey(unsigned int limbs)
{
    const int half = (int)limbs / 2;
    if (half <= 0)
        return false;
    Limbs pIn((size_t)half), qIn((size_t)half);
    big::GenerateStrongPseudoPrime(pIn.data(), half);
    do
        big::GenerateStrongPseudoPrime(qIn.data(), half);
    while (big::Equal(half, pIn.data(), qIn.data()));
    return setPrivateKey(pIn.data(), qIn.data(), half);
}

bool RSACrypt::setPrivateKey(const big::Leg* pIn, const big::Leg* qIn, int halfFactorLimbs)
{
    cleanup();
    if (halfFactorLimbs <= 0)
        return false;
    factor_limbs = halfFactorLimbs;
    mod_limbs = 2 * halfFactorLimbs;
    p = OP_NEW_ARRAY<big::Leg>(factor_limbs, kRSACryptFile, __LINE__);
    q = OP_NEW_ARRAY<big::Leg>(factor_limbs, kRSACryptFile, __LINE__);
    qInv = OP_NEW_ARRAY<big::Leg>(factor_limbs, kRSACryptFile, __LINE__);
    dP = OP_NEW_ARRAY<big::Leg>(factor_limbs, kRSACryptFile, __LINE__);
    dQ = OP_NEW_ARRAY<big::Leg>(factor_limbs, kRSACryptFile, __LINE__);
    modulus = OP_NEW_ARRAY<big::Leg>(mod_limbs, kRSACryptFile, __LINE__);
    if (p == nullptr || q == nullptr || qInv == nullptr || dP == nullptr || dQ == nullptr ||
        modulus == nullptr)
    {
        cleanup();
        return false;
    }
    if (big::Greater(factor_limbs, pIn, qIn))
    {
        big::Set(p, factor_limbs, pIn);
        big::Set(q, factor_limbs, qIn);
    }
    else
    {
        big::Set(p, factor_limbs, qIn);
        big::Set(q, factor_limbs, pIn);
    }
    Limbs pMinusOne((size_t)factor_limbs), qMinusOne((size_t)factor_limbs);
    big::Set(pMinusOne.data(), factor_limbs, p);
    big::Subtract32(pMinusOne.data(), factor_limbs, 1);
    big::Set(qMinusOne.data(), factor_limbs, q);
    big::Subtract32(qMinusOne.data(), factor_limbs, 1);

    // The first odd exponent from 65537 prime to both p - 1 and q - 1.
    big::Leg exponent = 65535;
    Limbs g((size_t)1);
    for (;;)
    {
        exponent += 2;
        if (exponent < 65537)
        {
            cleanup();
            return false;
        }
        big::GCD(&exponent, 1, pMinusOne.data(), factor_limbs, g.data());
        if (g[0] != 1)
            continue;
        big::GCD(&exponent, 1, qMinusOne.data(), factor_limbs, g.data());
        if (g[0] == 1)
            break;
    }
    e = exponent;
    big::Multiply(factor_limbs, modulus, p, q);
    if (!big::InvMod(&e, 1, pMinusOne.data(), factor_limbs, dP) ||
        !big::InvMod(&e, 1, qMinusOne.data(), factor_limbs, dQ) ||
        !big::InvMod(q, factor_limbs, p, factor_limbs, qInv))
    {
        cleanup();
        return false;
    }
    p_inv = big::MonReducePrecomp(p[0]);
    q_inv = big::MonReducePrecomp(q[0]);
    mod_inv = big::MonReducePrecomp(modulus[0]);
    return true;
}

bool RSACrypt::setPublicKey(const big::Leg* modulusIn, int limbs, big::Leg exponent)
{
    cleanup();
    if (limbs <= 0)
        return false;
    modulus = OP_NEW_ARRAY<big::Leg>(limbs, kRSACryptFile, __LINE__);
    if (modulus == nullptr)
        return false;
    mod_limbs = limbs;
    big::Set(modulus, limbs, modulusIn);
    e = exponent;
    mod_inv = big::MonReducePrecomp(modulus[0]);
    return true;
}

bool RSACrypt::encrypt(big::Leg* ciphertext, const big::Leg* plaintext)
{
    if (e == 0 || modulus == nullptr)
        return false;
    big::ExpMod(plaintext, mod_limbs, &e, 1, modulus, mod_limbs, mod_inv, ciphertext);
    return true;
}

bool RSACrypt::decrypt(big::Leg* plaintext, const big::Leg* ciphertext)
{
    if (e == 0 || p == nullptr)
        return false;
    // s1 = c^dP mod p, s2 = c^dQ mod q (the ciphertext reduced by each prime first).
    Limbs s1((size_t)factor_limbs), s2((size_t)factor_limbs);
    big::ExpMod(ciphertext, mod_limbs, dP, factor_limbs, p, factor_limbs, p_inv, s1.data());
    big::ExpMod(ciphertext, mod_limbs, dQ, factor_limbs, q, factor_limbs, q_inv, s2.data());
    // s1 = (s1 - s2) mod p; s2 < q < p, so one addition of p mends a borrow.
    if (big::Subtract(s1.data(), factor_limbs, s2.data(), factor_limbs))
        big::Add(s1.data(), factor_limbs, p, factor_limbs);
    Limbs h((size_t)factor_limbs);
    big::MulMod(factor_limbs, qInv, s1.data(), p, h.data());
    // plaintext = h q + s2
    Limbs product((size_t)mod_limbs);
    big::Multiply(factor_limbs, product.data(), h.data(), q);
    big::Add(product.data(), mod_limbs, s2.data(), factor_limbs);
    big::Set(plaintext, mod_limbs, product.data());
    return true;
}

void RSACrypt::getPublicModulus(big::Leg* modulusOut) const
{
    big::Set(modulusOut, mod_limbs, modulus);
}

void RSACrypt::getPrivateP(big::Leg* pOut) const
{
    big::Set(pOut, factor_limbs, p);
}

void RSACrypt::getPrivateQ(big::Leg* qOut) const
{
    big::Set(qOut, factor_limbs, q);
}
} // namespace RakNet
