// The crypto module: libcrypto's key derivation and digests for the security keys of elements
// (model/CryptoApi.h).
#include "model/CryptoApi.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <climits>

namespace {

// The entries are positional, so their order has to follow the members of CryptoApi.
const korva::CryptoApi kTable = {
    [](const char* key, size_t keyLength, const uint8_t* salt, size_t saltLength,
       uint32_t iterations, uint8_t* hash, size_t hashLength) {
        // PKCS5_PBKDF2_HMAC takes its lengths and the iteration count as int, so larger values are
        // refused before the casts below could change them; 3000000000 iterations, for example,
        // return false and leave hash unwritten.
        if (keyLength > INT_MAX || saltLength > INT_MAX || iterations > INT_MAX ||
            hashLength > INT_MAX) {
            return false;
        }
        return PKCS5_PBKDF2_HMAC(key, static_cast<int>(keyLength), salt,
                                 static_cast<int>(saltLength), static_cast<int>(iterations),
                                 EVP_sha256(), static_cast<int>(hashLength), hash) == 1;
    },
    [](const uint8_t* bytes, size_t count, uint8_t* digest) { SHA256(bytes, count, digest); },
    [](const void* a, const void* b, size_t count) { return CRYPTO_memcmp(a, b, count); },
    [](void* bytes, size_t count) { OPENSSL_cleanse(bytes, count); },
};

} // namespace

// A caller asking for another table version gets nullptr instead of a table whose layout it would
// misread.
extern "C" __attribute__((visibility("default"))) const void* korvaModuleTable(uint32_t version) {
    return version == korva::CryptoApi::kVersion ? &kTable : nullptr;
}
