// The three digests against their published check values, across the message
// lengths where the final padding takes one block or two.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/digest.h"

namespace {

// Hashes messages of chosen lengths and compares the results, as lower-case hex text, with known
// values. The SHA helpers each fill a local buffer and pass it through hex, so a mismatch prints
// as readable text; CRC-32 is compared as a plain number. The last test checks the library's own
// hex writer on a digest built by hand.
std::string hex(const u8* p, size_t n) {
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        // High half first and always two digits, so 0x0F gives "0f".
        s += digits[p[i] >> 4];
        s += digits[p[i] & 15];
    }
    return s;
}

std::string sha1_of(const std::string& msg) {
    u8 d[DIGEST_SHA1_SIZE];
    digest_sha1(msg.data(), msg.size(), d);
    return hex(d, sizeof d);
}

std::string sha256_of(const std::string& msg) {
    u8 d[DIGEST_SHA256_SIZE];
    digest_sha256(msg.data(), msg.size(), d);
    return hex(d, sizeof d);
}

struct Vector {
    std::string msg;
    const char* sha1;
    const char* sha256;
};

}  // namespace

TEST(Digest, PublishedAndPaddingBoundaryVectors) {
    // Padding adds one marker byte and an 8-byte length to 64-byte blocks: 55 + 1 + 8 = 64 just
    // fits, while 56 spills into a second block. At 64 the padding fills a block of its own.
    const Vector vectors[] = {
        {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709",
         "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d",
         "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983e441c3bd26ebaae4aa1f95129e5e54670f1",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(55, 'a'), "c1c8bbdc22796e28c0e15163d20899b65621d65a",
         "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
        {std::string(56, 'a'), "c2db330f6083854c99d4b5bfb6e8f29f201be699",
         "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
        {std::string(63, 'a'), "03f09f5b158a7a8cdad920bddc29b81c18a551f5",
         "7d3e74a05d7db15bce4ad9ec0658ea98e3f06eeecf16b4c6fff2da457ddc2f34"},
        {std::string(64, 'a'), "0098ba824b5c16427bd7a1122a5a442a25ec644d",
         "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
        {std::string(65, 'a'), "11655326c708d70319be2610e8a57d9a5b959d3b",
         "635361c48bb9eab14198e76ea8ab7f1a41685d6ad62aa9146d301d4f17eb0ae0"},
    };
    for (const Vector& v : vectors) {
        SCOPED_TRACE(v.msg.size());
        EXPECT_EQ(sha1_of(v.msg), v.sha1);
        EXPECT_EQ(sha256_of(v.msg), v.sha256);
    }
    // A million bytes: many whole blocks before the tail.
    std::string million(1000000, 'a');
    // 1000000 is 15625 x 64, so no message byte is left over for the last block.
    EXPECT_EQ(sha1_of(million), "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
    EXPECT_EQ(sha256_of(million), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

TEST(Digest, Crc32CheckValues) {
    EXPECT_EQ(digest_crc32("", 0), 0u);
    // With length 0 the pointer may be null.
    EXPECT_EQ(digest_crc32(nullptr, 0), 0u);
    EXPECT_EQ(digest_crc32("123456789", 9), 0xCBF43926u);
    std::string a64(64, 'a');
    EXPECT_EQ(digest_crc32(a64.data(), a64.size()), 0x89B46555u);
}

TEST(Digest, Sha1HexKeepsLeadingZeros) {
    u8 d[DIGEST_SHA1_SIZE] = {};
    d[0] = 0x01;
    d[1] = 0xAB;
    d[19] = 0x0F;
    // One byte more than the writer needs, as a guard behind the NUL.
    char out[DIGEST_SHA1_HEX_SIZE + 1];
    // The fill makes a missing NUL or an overrun visible.
    std::memset(out, 'x', sizeof out);
    digest_sha1_hex(d, out);
    EXPECT_STREQ(out, "01ab00000000000000000000000000000000000f");
    EXPECT_EQ(out[DIGEST_SHA1_HEX_SIZE], 'x');  // nothing written past the NUL
}
