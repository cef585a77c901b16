// The chunk cipher: published XXTEA vectors, the chunk payload form and its length word, and
// where the key and sign come from.
#include "bridge/cipher/ChunkCipher.h"
#include "bridge/cipher/ChunkCipherSettings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace tavik2d {
namespace {

// Encrypts and decrypts short texts and word arrays with the chunk cipher, checks them against
// known results, and checks where the settings come from. The helpers encrypt and decrypt wrap
// calls that return buffers to be freed with std::free: Payload frees the encrypted one, and
// decrypt copies the plain text out before freeing it. decrypt also checks on each call that the
// text ends in a zero byte or, on refusal, that the length is 0. Tests that need a malformed
// payload encrypt the words directly and bypass encrypt.
std::string hexOf(const void* data, size_t size) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (size_t i = 0; i < size; ++i) {
        const unsigned char byte = static_cast<const unsigned char*>(data)[i];
        // The high half comes first, so the byte 0xab becomes "ab". The unsigned type keeps the
        // index within 0 to 15.
        hex += digits[byte >> 4];
        hex += digits[byte & 15];
    }
    return hex;
}

// Owns its buffer. A copy would free the same bytes twice, which is why encrypt fills one by
// reference.
struct Payload {
    unsigned char* bytes = nullptr;
    uint32_t length = 0;
    ~Payload() { std::free(bytes); }
};

// out must still be empty, because an earlier buffer would be overwritten without being freed.
void encrypt(Payload& out, const std::string& plain, const std::string& key) {
    out.bytes = xxteaEncrypt(reinterpret_cast<const unsigned char*>(plain.data()), uint32_t(plain.size()),
                             reinterpret_cast<const unsigned char*>(key.data()), uint32_t(key.size()), &out.length);
}

std::string decrypt(const unsigned char* data, uint32_t length, const std::string& key, bool* ok) {
    // Starts at a value no refusal may leave behind, so the check for 0 below proves that the
    // decryption wrote it.
    uint32_t plainLength = 99;
    unsigned char* plain = xxteaDecrypt(data, length, reinterpret_cast<const unsigned char*>(key.data()),
                                        uint32_t(key.size()), &plainLength);
    *ok = plain != nullptr;
    std::string text = plain ? std::string(reinterpret_cast<char*>(plain), plainLength) : std::string();
    if (plain) {
        EXPECT_EQ(plain[plainLength], 0) << "the plain bytes end with a zero byte";
    } else {
        EXPECT_EQ(plainLength, 0u);
    }
    std::free(plain);
    return text;
}

TEST(ChunkCipher, BlockCipherMatchesPublishedVectors) {
    struct Case { uint32_t key[4]; uint32_t plain[2]; const char* cipher; };
    const Case cases[] = {
        {{0, 0, 0, 0}, {0, 0}, "ab043705808c5d57"},
        {{0x08040201, 0x80402010, 0xf8fcfeff, 0x80c0e0f0}, {0, 0}, "d1e78be2c746728a"},
    };
    for (const Case& c : cases) {
        uint32_t words[2] = {c.plain[0], c.plain[1]};
        xxteaEncryptWords(words, 2, c.key);
        // The text shows the bytes in memory order, so the expected values hold on a little-endian
        // machine: the word 0x053704ab reads as ab043705.
        EXPECT_EQ(hexOf(words, sizeof words), c.cipher);
        xxteaDecryptWords(words, 2, c.key);
        EXPECT_EQ(words[0], c.plain[0]);
        EXPECT_EQ(words[1], c.plain[1]);
    }
}

TEST(ChunkCipher, PayloadRoundTripsForEveryTailLength) {
    for (const std::string plain : {"a", "ab", "abc", "abcd", "abcde", "print('hello')\nreturn 12\n"}) {
        Payload payload;
        encrypt(payload, plain, "secret");
        ASSERT_NE(payload.bytes, nullptr);
        // The text is rounded up to whole words and one word is added for its length. "abcde" has
        // 5 bytes, so (5 + 3) / 4 = 2 data words plus 1 make 12 bytes; "a" gives 8.
        EXPECT_EQ(payload.length, 4 * ((plain.size() + 3) / 4 + 1)) << plain;
        bool ok = false;
        EXPECT_EQ(decrypt(payload.bytes, payload.length, "secret", &ok), plain);
        EXPECT_TRUE(ok);
    }
}

TEST(ChunkCipher, KeyIsPaddedOrCutToSixteenBytes) {
    Payload payload;
    encrypt(payload, "some chunk text", std::string("abcdef"));
    bool ok = false;
    // The explicit size 16 keeps the ten zero bytes, which the string constructor would otherwise
    // cut off at the first one.
    EXPECT_EQ(decrypt(payload.bytes, payload.length, std::string("abcdef\0\0\0\0\0\0\0\0\0\0", 16), &ok),
              "some chunk text");
    EXPECT_TRUE(ok);

    Payload longKey;
    encrypt(longKey, "some chunk text", "0123456789abcdefIGNORED");
    EXPECT_EQ(decrypt(longKey.bytes, longKey.length, "0123456789abcdef", &ok), "some chunk text");
    EXPECT_TRUE(ok);
}

TEST(ChunkCipher, RejectsPayloadsWhoseLengthWordDoesNotFit) {
    const uint32_t key[4] = {1, 2, 3, 4};
    // The word functions take four words and the payload functions take bytes, so both must see
    // the same 16 bytes of memory.
    const std::string keyBytes(reinterpret_cast<const char*>(key), 16);
    // Three words: two data words and a length word that must lie in 5..8.
    for (uint32_t claimed : {0u, 4u, 5u, 8u, 9u, 0xFFFFFFFFu}) {
        // On a little-endian machine the first two words are the bytes abcdefgh. Two data words
        // hold at most 8 bytes, and 4 bytes would have needed just one, which gives the accepted
        // range.
        uint32_t words[3] = {0x64636261, 0x68676665, claimed};
        xxteaEncryptWords(words, 3, key);
        bool ok = false;
        const std::string plain = decrypt(reinterpret_cast<unsigned char*>(words), sizeof words, keyBytes, &ok);
        EXPECT_EQ(ok, claimed >= 5 && claimed <= 8) << claimed;
        if (ok) {
            // Takes the first claimed characters, so 5 gives "abcde".
            EXPECT_EQ(plain, std::string("abcdefgh", claimed));
        }
    }
}

TEST(ChunkCipher, RejectsWrongKeyAndShortPayloads) {
    Payload payload;
    encrypt(payload, "return 1", "right");
    bool ok = true;
    // Eight bytes of text make a 12-byte payload with no room for a checksum. A wrong key is
    // noticed because the scrambled length word falls outside 5 to 8.
    decrypt(payload.bytes, payload.length, "wrong", &ok);
    EXPECT_FALSE(ok);
    const unsigned char four[4] = {1, 2, 3, 4};
    decrypt(four, 4, "right", &ok);
    EXPECT_FALSE(ok) << "a payload of one word holds no data word";
    decrypt(four, 0, "right", &ok);
    EXPECT_FALSE(ok);
}

} // namespace
} // namespace tavik2d


namespace tavik2d {
namespace {

TEST(ChunkCipherSettings, EnvironmentOverridesTheBuildSettings) {
    // Clears values inherited from the shell that runs the tests, so the first load sees the build
    // settings alone.
    unsetenv("SIM_CHUNK_KEY");
    unsetenv("SIM_CHUNK_SIGN");
    const ChunkCipherSettings built = ChunkCipherSettings::load();
    EXPECT_EQ(built.key, SIM_TEST_CHUNK_KEY);
    EXPECT_EQ(built.sign, SIM_TEST_CHUNK_SIGN);

    setenv("SIM_CHUNK_KEY", "other1", 1);
    // load reads the environment again on each call, so the change shows without a restart.
    const ChunkCipherSettings overridden = ChunkCipherSettings::load();
    EXPECT_EQ(overridden.key, "other1");
    EXPECT_EQ(overridden.sign, built.sign) << "each variable on its own";
    // The environment belongs to the whole process, so the override would otherwise reach later
    // tests.
    unsetenv("SIM_CHUNK_KEY");
}

} // namespace
} // namespace tavik2d
