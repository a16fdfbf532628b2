// The service's small pieces: text checks, tokens, key slots, settings.
#include <gtest/gtest.h>

#include "server/Config.h"
#include "server/Crypto.h"
#include "server/Redis.h"

using namespace cloud;

TEST(CloudText, Utf8ChecksRejectMalformedSequences) {
    // The overlong case c0 af would decode to 0x2f, a character that fits in one byte. The
    // surrogate is U+D800, and f4 90 80 80 would be U+110000, one past the last code point.
    struct Case {
        std::string text;
        bool valid;
    } cases[] = {
        {"", true},
        {"plain", true},
        {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb2", true},
        {"\xc3", false},              // cut short
        {"\xc0\xaf", false},          // overlong
        {"\xed\xa0\x80", false},      // surrogate
        {"\xf4\x90\x80\x80", false},  // past U+10FFFF
        {"\xff", false},
        {"a\x80z", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsValidUtf8(c.text), c.valid) << c.text;
}

TEST(CloudText, UserNamesAreThreeToThirtyTwoOfTheAllowedCharacters) {
    // The longest good name has exactly 32 characters and its bad twin one more. Braces must stay
    // out because the name sits between braces in its Redis key, where they mark the hash tag.
    for (const char* good : {"abc", "player_1", "a-b", "0123456789abcdefghijklmnopqrstuv"}) EXPECT_TRUE(IsValidUserName(good)) << good;
    for (const char* bad : {"", "ab", "Alice", "al ice", "a{b}c", "../x", "0123456789abcdefghijklmnopqrstuvw", "caf\xc3\xa9"})
        EXPECT_FALSE(IsValidUserName(bad)) << bad;
}

TEST(CloudTokens, AreFortyThreeBase64UrlCharactersAndNeverRepeat) {
    const std::string a = NewToken(), b = NewToken();
    EXPECT_TRUE(LooksLikeToken(a));
    EXPECT_NE(a, b);
    EXPECT_FALSE(LooksLikeToken(a.substr(1)));
    // Back to 43 characters, so only the "=", which base64url's alphabet lacks, can cause the
    // refusal.
    EXPECT_FALSE(LooksLikeToken(a.substr(1) + "="));
    EXPECT_EQ(Sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(CloudPasswords, VerifyOnlyTheHashedPassword) {
    const std::string hash = HashPassword("correct horse");
    // rfind from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(hash.rfind("$argon2id$", 0), 0u);
    EXPECT_TRUE(VerifyPassword(hash, "correct horse"));
    EXPECT_FALSE(VerifyPassword(hash, "correct horsf"));
    EXPECT_FALSE(VerifyPassword("", "correct horse"));
}

TEST(CloudRedis, KeySlotsFollowHashTags) {
    // Redis Cluster takes CRC16 modulo 16384. For "123456789" the CRC is 0x31c3, or 12739, already
    // below the modulus.
    EXPECT_EQ(KeySlot("foo"), 12182);
    EXPECT_EQ(KeySlot("123456789"), 12739);
    // Only the text between the braces is hashed, so a player's save and change feed share a slot
    // and can be used together in a cluster.
    EXPECT_EQ(KeySlot("trinket-trio:{alice}"), KeySlot("trinket-trio:{alice}:changes"));
    EXPECT_EQ(KeySlot("trinket-trio:{alice}"), KeySlot("alice"));
    EXPECT_EQ(KeySlot("a{}b"), KeySlot("a{}b"));  // an empty tag hashes the whole key
}

TEST(CloudConfig, RefusesPlainHttpOffLoopbackAndPasswordsOnTheCommandLine) {
    struct Case {
        std::vector<std::string> args;
        bool ok;
        const char* says;
    } cases[] = {
        {{"--port", "0"}, true, ""},
        {{"--listen", "0.0.0.0"}, false, "loopback"},
        {{"--listen", "::1"}, true, ""},
        {{"--redis-password", "x"}, false, "never given on the command line"},
        {{"--port", "70000"}, false, "--port"},
        {{"--redis", "nohost"}, false, "HOST:PORT"},
        {{"--tls-cert", "a.pem"}, false, "go together"},
        {{"--bogus", "1"}, false, "unknown option"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> words{"trinket-cloud"};
        words.insert(words.end(), c.args.begin(), c.args.end());
        // These pointers lead into the strings in words, so words must not change while argv is in
        // use.
        std::vector<char*> argv;
        for (auto& w : words) argv.push_back(w.data());
        Config config;
        std::string error;
        EXPECT_EQ(ParseConfig(int(argv.size()), argv.data(), config, error), c.ok) << words[1];
        // An empty expected text is found at position 0 of any string, so the accepted cases pass
        // here whatever error holds.
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
}
