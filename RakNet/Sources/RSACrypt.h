#pragma once

// RSA over the transport's big numbers, for the secured-connection key exchange: 512-bit moduli
// from two 256-bit primes and textbook (unpadded) encryption, as peers speak it. It obfuscates a
// connection; it is not strong protection.
#include "RakNet/Sources/BigInt.h"

namespace RakNet
{
class RSACrypt
{
  public:
    RSACrypt();
    ~RSACrypt();
    RSACrypt(const RSACrypt&) = delete;
    RSACrypt& operator=(const RSACrypt&) = delete;

    // Two probable primes of limbs / 2 limbs each, from the system's random source.
    bool generatePrivateKey(unsigned int limbs);
    // The greater of the two primes becomes p; e is the first odd number from 65537 prime to both
    // p - 1 and q - 1.
    bool setPrivateKey(const big::Leg* pIn, const big::Leg* qIn, int halfFactorLimbs);
    bool setPublicKey(const big::Leg* modulusIn, int limbs, big::Leg e);
    void cleanup();

    bool encrypt(big::Leg* ciphertext, const big::Leg* plaintext);
    // By the Chinese remainder theorem (Garner's recombination).
    bool decrypt(big::Leg* plaintext, const big::Leg* ciphertext);

    big::Leg getPublicExponent() const { return e; }
    void getPublicModulus(big::Leg* modulusOut) const;
    void getPrivateP(big::Leg* pOut) const;
    void getPrivateQ(big::Leg* qOut) const;
    int getModLimbs() const { return mod_limbs; }
    int getFactorLimbs() const { return factor_limbs; }

  private:
    big::Leg* p;
    big::Leg p_inv;
    big::Leg* q;
    big::Leg q_inv;
    big::Leg* qInv;
    big::Leg* dP;
    big::Leg* dQ;
    int factor_limbs;
    big::Leg e;
    big::Leg* modulus;
    big::Leg mod_inv;
    int mod_limbs;
};
} // namespace RakNet
