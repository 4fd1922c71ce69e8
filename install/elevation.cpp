#include "install/elevation.h"

namespace {

constexpr uint32_t ResultTag = 0x2Au << 24;
static_assert(FailureCauseCount <= 16, "a cause fits its four bits of the code");

}  // namespace

Outcome AsRightsLeaveIt(const Outcome& outcome, bool machineWide, bool elevated, bool systemsProgramFiles) {
    if (outcome.cause != CauseFolderRefused || (machineWide && !elevated && systemsProgramFiles))
        return outcome;
    return {CauseSystemError, outcome.atTemporary, outcome.error};
}

uint32_t ElevatedResultCode(size_t step, const Outcome& outcome) {
    return ResultTag | (uint32_t)outcome.cause << 20 | (uint32_t)outcome.atTemporary << 19 |
           (uint32_t)(step & WholeRun) << 16 | (outcome.error & 0xFFFF);
}

ElevatedResult ReadElevatedResult(uint32_t code) {
    auto cause = (FailureCause)(code >> 20 & 0xF);
    if ((code & 0xFF000000) != ResultTag || cause >= FailureCauseCount) return {false, 0, Done};
    return {true, code >> 16 & WholeRun, {cause, (code >> 19 & 1) != 0, code & 0xFFFF}};
}

bool ElevatedRunFoundDamage(ElevatedEnd end) {
    return end.start == ElevatedStarted &&
           end.code == ElevatedResultCode(WholeRun, {CauseSystemError, false, ErrorFileCorrupt});
}

Outcome JudgeAfterElevatedRun(size_t step, const Outcome& found, ElevatedEnd end) {
    if (found.cause == CauseNone) return found;
    if (end.start == OwnFileNotInPlace) return {CauseOwnFileChanged, false, end.code};
    if (end.start == ElevatedNotStarted)
        return {end.code == ErrorCancelled ? CauseElevationDeclined : CauseElevationNotStarted, false,
                end.code};
    ElevatedResult result = ReadElevatedResult(end.code);
    if (!result.ours) return {CauseElevatedRunEndedEarly, false, end.code};
    if (result.outcome.cause == CauseNone) return found;
    if (result.step == step || result.step == WholeRun) return result.outcome;
    return result.step < step ? Outcome{CauseEarlierStepFailed, false, 0} : found;
}
