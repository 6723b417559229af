/*
 * Turns a security key into a salted PBKDF2 text that can be stored in its place, and checks typed
 * keys against such a text. A check parses the stored text, derives a hash from the candidate with
 * the salt and iteration count found there, and compares the two hashes; text that does not parse
 * is compared as the key itself. Derivation is costly, so finished verifiers are kept in one
 * static list, searched by the SHA-256 digest of the key. The crypto calls go through a loadable
 * module; without it, making a verifier yields an empty text and matching yields false.
 */
#include "model/ElementFileKey.h"

#include "model/CryptoApi.h"
#include "platform/Clock.h"
#include "platform/LoadableModule.h"
#include "platform/PlainText.h"
#include "platform/UiServices.h"

#include <array>
#include <charconv>
#include <deque>
#include <utility>

namespace korva {

namespace {

constexpr size_t kDigestBytes = 32;

// The key derivation and digests; null, after telling the user, when the crypto module cannot
// be loaded (secured elements can then be neither opened nor saved).
const CryptoApi* Crypto() {
    std::string error;
    const CryptoApi* api = platform::loadModule<CryptoApi>("crypto", error);
    if (!api) {
        // The box appears on each call that fails to load the module, so the functions below
        // return as soon as they get null rather than go on to a helper that would ask again.
        platform::ui().messageBox(
            platform::MessageKind::Error,
            platform::moduleFailureText("Opening and saving secured elements", error), "",
            platform::buttons::OK);
    }
    return api;
}

std::string ToHex(const uint8_t* bytes, size_t count) {
    std::string text;
    platform::appendHexBytes(text, bytes, count, platform::HexLetters::lower);
    return text;
}

// Decodes exactly `count` bytes of hex digits; false for any other length or a non-digit.
bool FromHex(std::string_view text, uint8_t* bytes, size_t count) {
    // Testing the length first keeps the digit reads below inside the text: 16 bytes need exactly
    // 32 digits.
    if (text.size() != count * 2) return false;
    for (size_t i = 0; i < count; ++i) {
        const int high = platform::hexDigitValue(text[2 * i]);
        const int low = platform::hexDigitValue(text[2 * i + 1]);
        if (high < 0 || low < 0) return false;
        // For "3f", high is 3 and low is 15, which gives 3 * 16 + 15 = 63.
        bytes[i] = static_cast<uint8_t>(high << 4 | low);
    }
    return true;
}

struct ParsedVerifier {
    uint32_t iterations = 0;
    std::array<uint8_t, kKeyVerifierSaltBytes> salt{};
    std::array<uint8_t, kKeyVerifierHashBytes> hash{};
};

// `out` is complete only when this returns true: a bad hash is found after the salt has already
// been filled in.
bool parseVerifier(std::string_view text, ParsedVerifier& out) {
    if (!text.starts_with(kKeyVerifierPrefix)) return false;
    text.remove_prefix(kKeyVerifierPrefix.size());
    const size_t end1 = text.find('$');
    // Ten digits are enough for the largest uint32_t, 4294967295; from_chars reports a larger
    // ten-digit number as out of range.
    if (end1 == std::string_view::npos || end1 == 0 || end1 > 10) return false;
    const std::string_view count = text.substr(0, end1);
    uint32_t iterations = 0;
    const auto [ptr, ec] = std::from_chars(count.data(), count.data() + count.size(), iterations);
    if (ec != std::errc() || ptr != count.data() + count.size() || iterations == 0) return false;
    text.remove_prefix(end1 + 1);
    const size_t end2 = text.find('$');
    if (end2 == std::string_view::npos) return false;
    if (!FromHex(text.substr(0, end2), out.salt.data(), out.salt.size())) return false;
    // All the remaining text must be the 64 hash digits, so a further '$' or trailing characters
    // fail here.
    if (!FromHex(text.substr(end2 + 1), out.hash.data(), out.hash.size())) return false;
    out.iterations = iterations;
    return true;
}

bool Derive(const CryptoApi& crypto, std::string_view key, const uint8_t* salt, size_t saltLength,
            uint32_t iterations, uint8_t* hash, size_t hashLength) {
    return crypto.pbkdf2Sha256(key.data(), key.size(), salt, saltLength, iterations, hash,
                               hashLength);
}

// The run's verifiers, looked up by a digest of the key so that the cache itself holds no key.
using KeyDigest = std::array<uint8_t, kDigestBytes>;
constexpr size_t kRememberedVerifiers = 16;

std::deque<std::pair<KeyDigest, std::string>>& Remembered() {
    static std::deque<std::pair<KeyDigest, std::string>> entries;
    return entries;
}

KeyDigest digestOf(const CryptoApi& crypto, std::string_view key) {
    KeyDigest digest{};
    crypto.sha256(reinterpret_cast<const uint8_t*>(key.data()), key.size(), digest.data());
    return digest;
}

} // namespace

std::string makeSecurityKeyVerifier(std::string_view key) {
    const CryptoApi* crypto = Crypto();
    if (!crypto) return {};
    std::array<uint8_t, kKeyVerifierSaltBytes> salt{};
    // The random salt makes two verifiers of the same key differ, so equal output for equal keys
    // comes from the cache, not from this function.
    for (uint8_t& byte : salt) byte = static_cast<uint8_t>(platform::randomBelow(256));
    std::array<uint8_t, kKeyVerifierHashBytes> hash{};
    if (!Derive(*crypto, key, salt.data(), salt.size(), kKeyVerifierIterations, hash.data(),
                hash.size())) {
        return {};
    }
    // With 100000 iterations the text comes to 15 + 6 + 1 + 32 + 1 + 64 = 119 characters, within
    // the 128 of the key field.
    std::string text(kKeyVerifierPrefix);
    text += std::to_string(kKeyVerifierIterations);
    text += '$';
    text += ToHex(salt.data(), salt.size());
    text += '$';
    text += ToHex(hash.data(), hash.size());
    crypto->cleanse(hash.data(), hash.size());
    return text;
}

bool isSecurityKeyVerifier(std::string_view stored) {
    ParsedVerifier parsed;
    return parseVerifier(stored, parsed);
}

bool securityKeyMatches(std::string_view stored, std::string_view candidate) {
    if (stored.empty() || candidate.empty()) return false;
    const CryptoApi* crypto = Crypto();
    if (!crypto) return false;
    ParsedVerifier parsed;
    if (parseVerifier(stored, parsed)) {
        // Parsing accepts every nonzero 32-bit count, so the limit has to be applied before
        // deriving: 1000000 still runs, 1000001 does not match.
        if (parsed.iterations > kKeyVerifierMaxIterations) return false;
        std::array<uint8_t, kKeyVerifierHashBytes> hash{};
        if (!Derive(*crypto, candidate, parsed.salt.data(), parsed.salt.size(), parsed.iterations,
                    hash.data(), hash.size())) {
            return false;
        }
        const bool same =
            crypto->constantTimeCompare(hash.data(), parsed.hash.data(), hash.size()) == 0;
        crypto->cleanse(hash.data(), hash.size());
        return same;
    }
    // A plain key from an older file.
    return stored.size() == candidate.size() &&
           crypto->constantTimeCompare(stored.data(), candidate.data(), stored.size()) == 0;
}

std::string securityKeyVerifierFor(std::string_view key) {
    if (key.empty()) return {};
    const CryptoApi* crypto = Crypto();
    if (!crypto) return {};
    const KeyDigest digest = digestOf(*crypto, key);
    for (const auto& [known, verifier] : Remembered()) {
        if (known == digest) return verifier;
    }
    std::string verifier = makeSecurityKeyVerifier(key);
    // A failed derivation is not remembered, so the next call for this key tries again.
    if (!verifier.empty()) rememberSecurityKeyVerifier(key, verifier);
    return verifier;
}

void rememberSecurityKeyVerifier(std::string_view key, std::string_view verifier) {
    if (key.empty() || !isSecurityKeyVerifier(verifier)) return;
    const CryptoApi* crypto = Crypto();
    if (!crypto) return;
    const KeyDigest digest = digestOf(*crypto, key);
    auto& entries = Remembered();
    // Replacing the text in place keeps one entry per digest, and doing so before the limit is
    // tested means an update evicts nothing.
    for (auto& [known, text] : entries) {
        if (known == digest) {
            text.assign(verifier);
            return;
        }
    }
    // The entry added first goes first; lookups do not move entries, so with 16 held a 17th key
    // drops the oldest even if it was just used.
    if (entries.size() >= kRememberedVerifiers) entries.pop_front();
    entries.emplace_back(digest, std::string(verifier));
}

void forgetSecurityKeyVerifiers() {
    Remembered().clear();
}

} // namespace korva
