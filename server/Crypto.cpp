/*
 * Wraps libsodium for password hashes, random identifiers and digests, and adds strict checks for
 * text that comes from outside. CryptoInit has to succeed before the libsodium wrappers are used;
 * the text checks are plain loops that need no setup.
 */
#include "server/Crypto.h"

#include <sodium.h>

namespace cloud {

// sodium_init returns 1 when it has already run, so calling this again still reports success.
bool CryptoInit() { return sodium_init() >= 0; }

std::string HashPassword(const std::string& password) {
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        return {};
    return out;
}

// The library expects a terminated string that fits its fixed size, so an empty or overlong hash
// counts as a mismatch before it gets there.
bool VerifyPassword(const std::string& hash, const std::string& password) {
    if (hash.empty() || hash.size() >= crypto_pwhash_STRBYTES) return false;
    return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

std::string NewToken() {
    unsigned char raw[32];
    randombytes_buf(raw, sizeof raw);
    // 32 bytes are 256 bits, at 6 bits a character 43 characters; the length macro adds one for
    // the terminator.
    char out[sodium_base64_ENCODED_LEN(32, sodium_base64_VARIANT_URLSAFE_NO_PADDING)];
    sodium_bin2base64(out, sizeof out, raw, sizeof raw, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
    sodium_memzero(raw, sizeof raw);
    return out;
}

std::string NewAccountId() {
    unsigned char raw[16];
    randombytes_buf(raw, sizeof raw);
    char out[33];
    sodium_bin2hex(out, sizeof out, raw, sizeof raw);
    return out;
}

std::string Sha256Hex(const std::string& text) {
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(text.data()), text.size());
    char out[crypto_hash_sha256_BYTES * 2 + 1];
    sodium_bin2hex(out, sizeof out, digest, sizeof digest);
    return out;
}

// Checks the shape alone, 43 characters of the URL-safe alphabet as NewToken makes them, not
// whether the token exists.
bool LooksLikeToken(const std::string& text) {
    if (text.size() != 43) return false;
    for (unsigned char c : text)
        if (!(std::isalnum(c) || c == '-' || c == '_')) return false;
    return true;
}

// Decodes each character to test its value: C3 A9 gives 3 << 6 | 0x29 = 0xE9 and passes, while C0
// 80 decodes to 0 and is refused as overlong.
bool IsValidUtf8(const std::string& s) {
    size_t i = 0;
    const size_t n = s.size();
    while (i < n) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        int len;
        uint32_t cp;
        if ((c & 0xE0) == 0xC0) len = 2, cp = c & 0x1F;
        else if ((c & 0xF0) == 0xE0) len = 3, cp = c & 0x0F;
        else if ((c & 0xF8) == 0xF0) len = 4, cp = c & 0x07;
        else return false;
        if (i + size_t(len) > n) return false;
        for (int k = 1; k < len; ++k) {
            const unsigned char cc = static_cast<unsigned char>(s[i + size_t(k)]);
            if ((cc & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000)) return false;  // overlong
        // Refuses surrogates and values past the Unicode range, which four-byte forms such as F4
        // 90 80 80 (0x110000) can still express.
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += size_t(len);
    }
    return true;
}

bool IsValidUserName(const std::string& name) {
    if (name.size() < 3 || name.size() > 32) return false;
    for (char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-')) return false;
    return true;
}

}  // namespace cloud
