#pragma once

// SHA-1 as one running digest, on libcrypto.
#include <cstdint>

typedef struct evp_md_ctx_st EVP_MD_CTX;

class CSHA1
{
  public:
    enum
    {
        REPORT_HEX = 0,
        REPORT_DIGIT = 1
    };

    CSHA1();
    virtual ~CSHA1();
    CSHA1(const CSHA1&) = delete;
    CSHA1& operator=(const CSHA1&) = delete;

    void Reset();
    void Update(const unsigned char* data, unsigned int len);
    // Closes the message; Reset before the next one.
    void Final();
    const unsigned char* GetHash() const { return m_digest; }
    void GetHash(unsigned char* dest) const;
    // Appends the digest as text to report, which holds maxLength bytes in all.
    void ReportHash(char* report, unsigned long maxLength, unsigned char reportType = REPORT_HEX) const;
    // Adds a whole file; false when it cannot be opened.
    bool HashFile(const char* path);
    // The compression of one 64-byte block into five chaining words.
    static void Transform(uint32_t state[5], const unsigned char buffer[64]);

  private:
    EVP_MD_CTX* m_context;
    unsigned char m_digest[20];
};
