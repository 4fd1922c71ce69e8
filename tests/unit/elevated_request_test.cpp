#include <gtest/gtest.h>

#include <string>

#include "shell/elevated_request.h"

namespace {

TEST(ElevationRequest, RunasOfTheFileWithItsArgumentOwnedByTheWindow) {
    int window;
    const wchar_t file[] = L"\\\\server\\share\\VelkorinSetup.exe", parameters[] = L"/elevated";
    ElevationRequest request = BuildElevationRequest(&window, file, parameters);
    EXPECT_EQ(std::wstring(L"runas"), request.verb);
    EXPECT_EQ(&window, request.owner) << "the prompt belongs to the window";
    EXPECT_EQ(file, request.file);
    EXPECT_EQ(parameters, request.parameters);
    EXPECT_EQ(ShowHidden, request.show) << "the elevated run shows nothing";
    // A handle to wait on, the call done when it returns, the shell's errors the caller's to tell, and
    // no second zone check of a downloaded installer; nothing else.
    EXPECT_EQ(MaskNoCloseProcess | MaskNoAsync | MaskFlagNoUi | MaskNoZoneChecks, request.mask);
}

}  // namespace
