#pragma once
// Passwords, tokens and text checks for the service (libsodium).
#include <optional>
#include <string>

namespace cloud {

// Starts libsodium; false when it cannot.
bool CryptoInit();
// Argon2id in libsodium's string form; empty when out of memory.
std::string HashPassword(const std::string& password);
bool VerifyPassword(const std::string& hash, const std::string& password);
// 32 random bytes, base64url without padding (43 characters).
std::string NewToken();
// Random id of an account, hex.
std::string NewAccountId();
// Hex SHA-256: what Redis keeps of a token.
std::string Sha256Hex(const std::string& text);
bool LooksLikeToken(const std::string& text);
bool IsValidUtf8(const std::string& text);
// 3 to 32 of a-z, 0-9, '_' and '-'.
bool IsValidUserName(const std::string& name);

}  // namespace cloud
