// What is installed and where: the texts of the install targets.
#include <gtest/gtest.h>

#include "install/targets.h"

namespace {

TEST(InstallTargets, DescriptionIsGbk) {
    // 实现计算机快速关机 in code page 936, spelled out so the check does not
    // depend on the charset this file is compiled with.
    EXPECT_STREQ(ShortcutDescription,
                 "\xCA\xB5\xCF\xD6\xBC\xC6\xCB\xE3\xBB\xFA\xBF\xEC\xCB\xD9\xB9\xD8\xBB\xFA");
}

}  // namespace
