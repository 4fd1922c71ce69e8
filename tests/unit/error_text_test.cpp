#include <gtest/gtest.h>

#include <string>

#include "shell/error_text.h"

namespace {

struct ErrorTextCase {
    const char* message;
    int32_t code;
    const char* expected;
};

const ErrorTextCase ErrorTextCases[] = {
    {"载入启动窗口失败", 0, "运行时出错!\r\n\r\n错误信息：载入启动窗口失败\r\n"},
    {"", 5, "运行时出错!\r\n\r\n错误代码：5\r\n\r\n"},
    {nullptr, 0, "运行时出错!\r\n\r\n"},
    {"x", -1, "运行时出错!\r\n\r\n错误代码：-1\r\n\r\n错误信息：x\r\n"},
    {"", INT32_MIN, "运行时出错!\r\n\r\n错误代码：-2147483648\r\n\r\n"},
    {"", INT32_MAX, "运行时出错!\r\n\r\n错误代码：2147483647\r\n\r\n"},
};

TEST(ErrorText, MessageAndCodeLines) {
    for (const ErrorTextCase& c : ErrorTextCases) {
        char text[256];
        size_t length = BuildErrorText(text, sizeof text, c.message, c.code);
        EXPECT_EQ(std::string(c.expected), text)
            << "message " << (c.message ? c.message : "(none)") << ", code " << c.code;
        EXPECT_EQ(strlen(c.expected), length) << "length for code " << c.code;
    }
}

TEST(ErrorText, CutToFitAndTerminated) {
    std::string whole = "运行时出错!\r\n\r\n错误信息：载入启动窗口失败\r\n";
    for (size_t capacity = 1; capacity <= whole.size() + 1; capacity++) {
        std::string buffer(capacity + 4, '#');
        size_t length = BuildErrorText(&buffer[0], capacity, "载入启动窗口失败", 0);
        EXPECT_EQ(whole.size(), length) << "needed length with capacity " << capacity;
        EXPECT_EQ(whole.substr(0, capacity - 1), std::string(buffer.c_str())) << "capacity " << capacity;
        EXPECT_EQ(std::string(4, '#'), buffer.substr(capacity))
            << "bytes past capacity " << capacity << " written";
    }
}

TEST(ErrorText, AllocationMessageCarriesTheSizeInDecimal) {
    const struct {
        uint32_t size;
        const char* expected;
    } cases[] = {
        {0, "分配 0 字节内存失败!"},
        {339457, "分配 339457 字节内存失败!"},
        {4294967295u, "分配 4294967295 字节内存失败!"},
    };
    for (const auto& c : cases) {
        char text[64];
        BuildAllocationMessage(text, sizeof text, c.size);
        EXPECT_EQ(std::string(c.expected), text) << "size " << c.size;
    }
}

}  // namespace
