// File-push messages: the exact wire bytes and the proto2 parsing rules the server relies on.
#include "lib/runtime/Protos.pb.h"

#include <gtest/gtest.h>

namespace {

std::string hex(const std::string& bytes) {
    std::string text;
    char part[4];
    // The bytes are taken as unsigned char; a negative char would print as FFFFFFxx and be cut to
    // fit. Four characters hold two digits, the space and the terminating zero.
    for (unsigned char c : bytes) {
        std::snprintf(part, sizeof part, "%02X ", c);
        text += part;
    }
    if (!text.empty()) text.pop_back();
    return text;
}

} // namespace

// A proto2 field that was set is written even when its value is zero. Here 0A 01 61 is the name,
// 10 00 the result and 18 00 the error number.
TEST(FilePushMessages, ACompleteResultEncodesEveryRequiredFieldEvenWhenZero) {
    runtime::FileSendComplete result;
    result.set_filename("a");
    result.set_result(runtime::FileSendComplete::SUCCESS);
    result.set_errornumber(0);
    ASSERT_TRUE(result.IsInitialized());
    std::string bytes;
    ASSERT_TRUE(result.SerializeToString(&bytes));
    EXPECT_EQ(hex(bytes), "0A 01 61 10 00 18 00");
    EXPECT_EQ(result.GetTypeName(), "runtime.FileSendComplete");
}

TEST(FilePushMessages, AHeaderRoundTripsWithZeroBytesInsideItsEncoding) {
    runtime::FileSendProtos header;
    header.set_filename("src/main.lua");
    header.set_packetindex(1);
    header.set_packetcount(0);
    header.set_contentlength(5);
    header.set_compresstype(runtime::FileSendProtos::NO_COMPRESS);
    header.set_modifiedtime(1700000000);
    header.set_verifydata("");
    std::string bytes;
    header.SerializeToString(&bytes);
    // The count of 0 puts a zero byte into the encoding, so the bytes must travel with their
    // length and not as a C string.
    ASSERT_NE(bytes.find('\0'), std::string::npos);

    runtime::FileSendProtos parsed;
    ASSERT_TRUE(parsed.ParseFromString(bytes));
    EXPECT_EQ(parsed.filename(), "src/main.lua");
    EXPECT_EQ(parsed.packetcount(), 0);
    EXPECT_EQ(parsed.modifiedtime(), 1700000000u);
    // A field set to an empty string is still present after parsing.
    EXPECT_TRUE(parsed.has_verifydata());
    EXPECT_TRUE(parsed.IsInitialized());
    EXPECT_EQ(parsed.GetTypeName(), "runtime.FileSendProtos");
}

TEST(FilePushMessages, AnOutOfRangeCompressTypeIsDroppedWhenParsed) {
    // fileName "x", compressType 2
    const std::string bytes("\x0A\x01x\x28\x02", 5);
    runtime::FileSendProtos parsed;
    // The return value is not checked: required fields are missing, so parsing reports failure
    // although the name and the type were read.
    parsed.ParseFromString(bytes);
    EXPECT_FALSE(parsed.has_compresstype());
    EXPECT_EQ(parsed.compresstype(), runtime::FileSendProtos::NO_COMPRESS);
    EXPECT_FALSE(parsed.IsInitialized());
}

// A negative int32 is extended to 64 bits before encoding. At seven bits a byte that takes ten
// bytes, and the tag makes eleven.
TEST(FilePushMessages, ANegativePacketIndexTakesTenBytesAfterItsTag) {
    runtime::FileSendProtos header;
    header.set_packetindex(-1);
    std::string bytes;
    // The partial form is needed because the other required fields are not set.
    header.SerializePartialToString(&bytes);
    EXPECT_EQ(hex(bytes), "10 FF FF FF FF FF FF FF FF FF 01");
    EXPECT_EQ(header.ByteSizeLong(), 11u);
}
