/*
 * Checks that OnlyArgumentIs says yes only when the text after the program name is exactly the
 * wanted argument. The table pairs raw command lines with the expected answer, and one loop runs
 * them all against the same argument.
 */
#include <gtest/gtest.h>

#include <string>

#include "shell/command_line.h"

namespace {

// Spaces and tabs may surround the argument, but case, quotes and extra words count against it. A
// closing quote must be followed by a blank, and an unclosed one swallows the rest.
TEST(CommandLine, OnlyArgumentIsExactlyTheOneGiven) {
    const struct {
        const wchar_t* line;
        bool recognised;
    } cases[] = {
        {L"\"C:\\Users\\u\\Downloads\\VelkorinSetup.exe\" /elevated", true},
        {L"C:\\Setup\\VelkorinSetup.exe /elevated", true},
        {L"VelkorinSetup.exe\t/elevated  \t", true},
        {L"\"C:\\a b\\VelkorinSetup.exe\"  /elevated", true},
        // A quoted name may hold what looks like the argument.
        {L"\"C:\\x /elevated\\VelkorinSetup.exe\"", false},
        {L"\"C:\\Users\\u\\VelkorinSetup.exe\"", false},
        {L"VelkorinSetup.exe", false},
        {L"", false},
        {L"VelkorinSetup.exe /elevated C:\\Elsewhere", false},
        {L"VelkorinSetup.exe C:\\Elsewhere /elevated", false},
        {L"VelkorinSetup.exe /elevatedx", false},
        {L"VelkorinSetup.exe /Elevated", false},
        {L"VelkorinSetup.exe \"/elevated\"", false},
        {L"VelkorinSetup.exe /elev", false},
        {L"\"VelkorinSetup.exe\"/elevated", false},
        {L"\"VelkorinSetup.exe /elevated", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.recognised, OnlyArgumentIs(c.line, L"/elevated"))
            << "command line [" << std::wstring(c.line).size() << " units] case " << (&c - cases);
}

}  // namespace
