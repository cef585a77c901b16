// XXTEA (corrected block TEA) over little-endian words, with the trailing length word of chunks.
#include "bridge/cipher/ChunkCipher.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace tavik2d {

namespace {

// Packs bytes into 32-bit words, runs XXTEA over them in place and unpacks the result into a
// malloc buffer. Encryption appends the byte length as a last word before the block is scrambled;
// decryption tests that word afterwards to notice a wrong key or damage. The two word-level
// functions reach the same block routines without packing or a length word.
constexpr uint32_t kDelta = 0x9E3779B9u;

using Words = std::vector<uint32_t>;

// Bytes fill a word from its low end and the rest of the last word stays zero: 5 bytes give two
// words, the fifth byte lowest in the second.
Words toWords(const unsigned char* data, uint32_t length) {
    Words words((length + 3) / 4, 0);
    for (uint32_t i = 0; i < length; ++i) words[i / 4] |= uint32_t(data[i]) << (8 * (i % 4));
    return words;
}

void prepareKey(const unsigned char* key, uint32_t keyLength, uint32_t out[4]) {
    unsigned char bytes[16] = {};
    if (key) std::memcpy(bytes, key, keyLength < 16 ? keyLength : 16);
    for (int i = 0; i < 4; ++i)
        out[i] = uint32_t(bytes[4 * i]) | uint32_t(bytes[4 * i + 1]) << 8 |
                 uint32_t(bytes[4 * i + 2]) << 16 | uint32_t(bytes[4 * i + 3]) << 24;
}

inline uint32_t mix(uint32_t y, uint32_t z, uint32_t sum, uint32_t p, uint32_t e, const uint32_t k[4]) {
    return (((z >> 5) ^ (y << 2)) + ((y >> 3) ^ (z << 4))) ^ ((sum ^ y) + (k[(p & 3) ^ e] ^ z));
}

// A block of fewer than two words is left as it is, as the published cipher does.
void encryptBlock(uint32_t* v, uint32_t n, const uint32_t k[4]) {
    if (n < 2) return;
    // Short blocks get more rounds: 32 for n = 2, 11 for n = 10, 6 once n exceeds 52.
    uint32_t rounds = 6 + 52 / n, sum = 0, z = v[n - 1], y;
    while (rounds-- > 0) {
        sum += kDelta;
        const uint32_t e = (sum >> 2) & 3;
        uint32_t p = 0;
        for (; p < n - 1; ++p) {
            y = v[p + 1];
            // z carries the word just changed into the next step, while y is still unchanged in
            // this round; decryptBlock depends on this order.
            z = v[p] += mix(y, z, sum, p, e, k);
        }
        y = v[0];
        z = v[n - 1] += mix(y, z, sum, p, e, k);
    }
}

void decryptBlock(uint32_t* v, uint32_t n, const uint32_t k[4]) {
    if (n < 2) return;
    // sum starts at the value encryption had in its last round, modulo 2^32, and each round then
    // undoes the words from last to first.
    uint32_t rounds = 6 + 52 / n, sum = rounds * kDelta, y = v[0], z;
    while (rounds-- > 0) {
        const uint32_t e = (sum >> 2) & 3;
        uint32_t p = n - 1;
        for (; p > 0; --p) {
            z = v[p - 1];
            y = v[p] -= mix(y, z, sum, p, e, k);
        }
        z = v[n - 1];
        y = v[0] -= mix(y, z, sum, p, e, k);
        sum -= kDelta;
    }
}

unsigned char* toBytes(const Words& words, uint32_t length) {
    auto* out = static_cast<unsigned char*>(std::malloc(size_t(length) + 1));
    if (!out) return nullptr;
    for (uint32_t i = 0; i < length; ++i) out[i] = static_cast<unsigned char>(words[i / 4] >> (8 * (i % 4)));
    out[length] = 0;
    return out;
}

} // namespace

void xxteaEncryptWords(uint32_t* words, uint32_t n, const uint32_t key[4]) {
    if (words && key) encryptBlock(words, n, key);
}

void xxteaDecryptWords(uint32_t* words, uint32_t n, const uint32_t key[4]) {
    if (words && key) decryptBlock(words, n, key);
}

unsigned char* xxteaDecrypt(const unsigned char* data, uint32_t length, const unsigned char* key,
                            uint32_t keyLength, uint32_t* outLength) {
    if (outLength) *outLength = 0;
    if (!data || !outLength) return nullptr;
    uint32_t k[4];
    prepareKey(key, keyLength, k);
    Words v = toWords(data, length);
    const uint64_t n = v.size();
    if (n < 2) return nullptr;
    decryptBlock(v.data(), uint32_t(n), k);
    // The length word must leave 1 to 4 plain bytes in the last data word.
    const uint64_t plain = v[n - 1];
    // With n = 3 the accepted lengths are 5 to 8. The 64-bit operands keep plain + 7 from wrapping
    // when a wrong key yields a huge length.
    if (plain + 7 < 4 * n || plain > 4 * n - 4) return nullptr;
    unsigned char* out = toBytes(v, uint32_t(plain));
    if (out) *outLength = uint32_t(plain);
    return out;
}

unsigned char* xxteaEncrypt(const unsigned char* data, uint32_t length, const unsigned char* key,
                            uint32_t keyLength, uint32_t* outLength) {
    if (outLength) *outLength = 0;
    if ((!data && length) || !outLength) return nullptr;
    uint32_t k[4];
    prepareKey(key, keyLength, k);
    Words v = toWords(data, length);
    v.push_back(length);
    encryptBlock(v.data(), uint32_t(v.size()), k);
    const uint32_t size = uint32_t(v.size() * 4);
    unsigned char* out = toBytes(v, size);
    if (out) *outLength = size;
    return out;
}

} // namespace tavik2d
