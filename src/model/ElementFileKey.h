#pragma once
// The security key of an element is a secret: the element file keeps only a salted verifier of
// it, never the key itself. The verifier is a self-describing text that fits the key's string
// field (at most 128 characters):
//
//   $pbkdf2-sha256$<iterations>$<salt, 32 hex digits>$<PBKDF2-HMAC-SHA256, 64 hex digits>
//
// Files written before verifiers existed hold the plain key in that field; such a key is still
// accepted by comparison, and the next save replaces it by a verifier. The body of a secured
// file stays scrambled under the CRC-32 register of the key the user typed, so the verifier
// only decides whether a typed key is the right one.
//
// Nothing here logs, shows or keeps the key beyond the run's verifier cache below.
#include <cstdint>
#include <string>
#include <string_view>

namespace korva {

inline constexpr std::string_view kKeyVerifierPrefix = "$pbkdf2-sha256$";
// Iterations written into new verifiers.
inline constexpr uint32_t kKeyVerifierIterations = 100000;
// Verifiers asking for more iterations than this are refused (a damaged or hostile file must
// not keep the program busy for minutes).
inline constexpr uint32_t kKeyVerifierMaxIterations = 1000000;
inline constexpr size_t kKeyVerifierSaltBytes = 16;
inline constexpr size_t kKeyVerifierHashBytes = 32;

// A new verifier of `key` with a fresh salt (from the program's random source).
std::string makeSecurityKeyVerifier(std::string_view key);

// True when `candidate` is the key that `stored` describes: `stored` is a verifier and the
// candidate derives the same hash, or `stored` is a plain key from an older file and equals the
// candidate. An empty candidate or an empty stored text never matches; a verifier that cannot
// be parsed is compared as a plain key.
bool securityKeyMatches(std::string_view stored, std::string_view candidate);

// True when the text has the verifier's form (prefix, iterations, salt and hash of the right
// lengths).
bool isSecurityKeyVerifier(std::string_view stored);

// The verifier a write stores for `key`: the one remembered for the key in this run (made by an
// earlier write, or read from a file whose key the user confirmed), else a new one, which is
// then remembered. Reusing it keeps a save from paying the derivation again and keeps a read
// and a write of the same element byte for byte alike.
std::string securityKeyVerifierFor(std::string_view key);

// Remembers that `verifier` describes `key` (after SecurityKeyMatches confirmed it). Plain
// stored keys are not remembered.
void rememberSecurityKeyVerifier(std::string_view key, std::string_view verifier);

// Forgets every remembered verifier.
void forgetSecurityKeyVerifiers();

} // namespace korva
