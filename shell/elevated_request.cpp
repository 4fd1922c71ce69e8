#include "shell/elevated_request.h"

ElevationRequest BuildElevationRequest(void* owner, const wchar_t* file, const wchar_t* parameters) {
    return {MaskNoCloseProcess | MaskNoAsync | MaskFlagNoUi | MaskNoZoneChecks,
            owner,
            L"runas",
            file,
            parameters,
            ShowHidden};
}
