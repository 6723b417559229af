#pragma once
// The key derivation and digests of secured elements (OpenSSL's libcrypto), reached through the
// crypto module, libkorva_crypto.so, so that the program loads libcrypto only when it first
// checks or stores a security key.
#include <cstddef>
#include <cstdint>

namespace korva {

struct CryptoApi {
    static constexpr uint32_t kVersion = 1;
    // PBKDF2-HMAC-SHA256 of the key; false when it could not be computed.
    bool (*pbkdf2Sha256)(const char* key, size_t keyLength, const uint8_t* salt, size_t saltLength,
                         uint32_t iterations, uint8_t* hash, size_t hashLength);
    // SHA-256 of the bytes into 32 bytes.
    void (*sha256)(const uint8_t* bytes, size_t count, uint8_t* digest);
    // Compares in a time that does not depend on where the bytes differ; 0 when equal.
    int (*constantTimeCompare)(const void* a, const void* b, size_t count);
    // Overwrites the bytes in a way the compiler does not drop.
    void (*cleanse)(void* bytes, size_t count);
};

} // namespace korva
