// XXTEA block encryption of script chunks: the payload is the plain bytes followed by one word
// holding their length, encrypted as one block of little-endian 32-bit words.
#pragma once

#include <cstdint>

namespace tavik2d {

// The block cipher itself, in place on n little-endian words with a 128-bit key of four words.
// Blocks of fewer than two words are left unchanged.
void xxteaEncryptWords(uint32_t* words, uint32_t n, const uint32_t key[4]);
void xxteaDecryptWords(uint32_t* words, uint32_t n, const uint32_t key[4]);

// Decrypts a payload made by xxteaEncrypt. Returns a new buffer (malloc; the caller frees it)
// holding the plain bytes and one zero byte, with *outLength set to the plain length; returns
// null with *outLength 0 when the payload is too short or its length word does not fit (wrong
// key, damaged data). Only the first 16 key bytes count; a shorter key is zero-padded.
unsigned char* xxteaDecrypt(const unsigned char* data, uint32_t length, const unsigned char* key,
                            uint32_t keyLength, uint32_t* outLength);

// Encrypts data into the payload form above. Returns a new buffer (malloc; the caller frees it)
// of 4 * (ceil(length / 4) + 1) bytes plus one zero byte, with *outLength set to that size
// without the zero byte.
unsigned char* xxteaEncrypt(const unsigned char* data, uint32_t length, const unsigned char* key,
                            uint32_t keyLength, uint32_t* outLength);

} // namespace tavik2d
