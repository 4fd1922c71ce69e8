#include <gtest/gtest.h>

#include "install/elevation.h"
#include "tests/unit/outcome_checks.h"

namespace {

const Outcome Refused = {CauseFolderRefused, false, ErrorAccessDenied};
const Outcome InUse = {CauseSystemError, false, 32};
const Outcome ReadOnly = {CauseReadOnlyTarget, false, ErrorAccessDenied};
const Outcome NotThere = {CauseSystemError, false, ErrorPathNotFound};
const Outcome Missing = {CauseSystemError, false, ErrorFileNotFound};
const Outcome FolderAtTemporary = {CauseFolderInTheWay, true, ErrorAccessDenied};

TEST(RunElevated, ARefusalIsAMatterOfRightsOnlyWhereAnAdministratorsRunCouldDoTheStep) {
    const Outcome refusedThere = {CauseFolderRefused, true, ErrorAccessDenied};
    const struct {
        const char* what;
        bool machineWide, elevated, systemsProgramFiles;
        Outcome outcome, told;
    } cases[] = {
        {"Program Files, a limited token", true, false, true, Refused, Refused},
        {"an administrator's token already",
         true,
         true,
         true,
         Refused,
         {CauseSystemError, false, ErrorAccessDenied}},
        {"a ProgramFiles of the user's choosing",
         true,
         false,
         false,
         Refused,
         {CauseSystemError, false, ErrorAccessDenied}},
        {"the user's own desktop",
         false,
         false,
         false,
         Refused,
         {CauseSystemError, false, ErrorAccessDenied}},
        {"the user's own folder, named at the temporary",
         false,
         false,
         false,
         refusedThere,
         {CauseSystemError, true, ErrorAccessDenied}},
        // What is not a refusal stays as it is, wherever it is.
        {"done", true, false, true, Done, Done},
        {"in use", true, true, true, InUse, InUse},
        {"read-only", false, false, false, ReadOnly, ReadOnly},
        {"a folder at the temporary", true, false, true, FolderAtTemporary, FolderAtTemporary},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.told, AsRightsLeaveIt(c.outcome, c.machineWide, c.elevated, c.systemsProgramFiles))
            << c.what;
}

TEST(ElevatedResult, EveryOutcomeAndStepComesBackAsGiven) {
    for (uint32_t cause = 0; cause < FailureCauseCount; cause++)
        for (bool atTemporary : {false, true})
            for (size_t step : {(size_t)0, (size_t)1, (size_t)4, WholeRun})
                for (uint32_t error : {0u, 5u, 1223u, 1392u, 0xFFFFu}) {
                    const Outcome outcome = {(FailureCause)cause, atTemporary, error};
                    uint32_t code = ElevatedResultCode(step, outcome);
                    ElevatedResult read = ReadElevatedResult(code);
                    EXPECT_TRUE(read.ours) << "code 0x" << std::hex << code;
                    EXPECT_EQ(step, read.step) << "code 0x" << std::hex << code;
                    EXPECT_EQ(outcome, read.outcome) << "code 0x" << std::hex << code;
                }
}

// Only the run's own word that its installer was damaged, as a damaged
// payload ends it, is taken for damage; a step's error of the same number,
// a start that failed with it or an end not the run's own is not.
TEST(ElevatedResult, DamageIsTheRunsWholeEndOnADamagedInstaller) {
    const Outcome damaged = {CauseSystemError, false, ErrorFileCorrupt};
    const struct {
        const char* what;
        ElevatedEnd end;
        bool damage;
    } cases[] = {
        {"the run ended on damage", {ElevatedStarted, ElevatedResultCode(WholeRun, damaged)}, true},
        {"a step failed with the same error", {ElevatedStarted, ElevatedResultCode(1, damaged)}, false},
        {"the run ended for another reason", {ElevatedStarted, ElevatedResultCode(WholeRun, Missing)}, false},
        {"the run did all", {ElevatedStarted, ElevatedResultCode(0, Done)}, false},
        {"the bare error code as an exit code", {ElevatedStarted, ErrorFileCorrupt}, false},
        {"not started, with that error", {ElevatedNotStarted, ElevatedResultCode(WholeRun, damaged)}, false},
        {"the own file replaced", {OwnFileNotInPlace, ElevatedResultCode(WholeRun, damaged)}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(c.damage, ElevatedRunFoundDamage(c.end)) << c.what;
}

TEST(ElevatedResult, NoEndTheSystemGivesIsTakenForOne) {
    const uint32_t lastCause = FailureCauseCount - 1;
    const struct {
        const char* what;
        uint32_t code;
    } cases[] = {
        {"ended from outside under Wine", 0},
        {"ended by the task manager", 1},
        {"ended with a Win32 error", ErrorAccessDenied},
        {"the prompt's cancel", ErrorCancelled},
        {"a damaged copy of an older installer", 1392},
        {"still active", 259},
        {"a fatal error box's -1", 0xFFFFFFFF},
        {"an access violation", 0xC0000005},
        {"a stack overrun", 0xC0000409},
        {"ended by Ctrl+C", 0xC000013A},
        {"an HRESULT", 0x80070005},
        {"the customer bit with another tag", 0x2B000000},
        {"the tag with a cause past the last", 0x2A000000 | (lastCause + 1) << 20},
    };
    for (const auto& c : cases) EXPECT_FALSE(ReadElevatedResult(c.code).ours) << c.what;
}

ElevatedEnd Ended(size_t step, const Outcome& outcome) {
    return {ElevatedStarted, ElevatedResultCode(step, outcome)};
}

TEST(RunElevated, StepsJudgedByWhatIsInPlaceTheRunOnlyGivesTheReason) {
    const ElevatedEnd allDone = Ended(0, Done);
    const struct {
        const char* what;
        size_t step;
        Outcome found;
        ElevatedEnd end;
        Outcome judged;
    } cases[] = {
        {"done by the run", 1, Done, allDone, Done},
        {"in place though the run failed on it", 1, Done, Ended(1, InUse), Done},
        {"in place, the prompt declined (an earlier install)",
         0,
         Done,
         {ElevatedNotStarted, ErrorCancelled},
         Done},
        {"the run says done, the work is not there", 1, Missing, allDone, Missing},
        {"the run failed on this step", 1, Missing, Ended(1, FolderAtTemporary), FolderAtTemporary},
        {"the run refused too", 0, NotThere, Ended(0, Refused), Refused},
        {"the run failed on the step before",
         1,
         Missing,
         Ended(0, {CauseSystemError, false, 183}),
         {CauseEarlierStepFailed, false, 0}},
        {"the run failed only on a later step", 0, NotThere, Ended(1, ReadOnly), NotThere},
        {"the run stopped before its steps",
         1,
         Missing,
         Ended(WholeRun, {CauseProgramFilesNotSystems, false, 0}),
         {CauseProgramFilesNotSystems, false, 0}},
        {"the run damaged",
         0,
         NotThere,
         Ended(WholeRun, {CauseSystemError, false, 1392}),
         {CauseSystemError, false, 1392}},
        {"ended from outside under Wine",
         1,
         Missing,
         {ElevatedStarted, 0},
         {CauseElevatedRunEndedEarly, false, 0}},
        {"ended by the task manager",
         0,
         NotThere,
         {ElevatedStarted, 1},
         {CauseElevatedRunEndedEarly, false, 1}},
        {"crashed",
         1,
         Missing,
         {ElevatedStarted, 0xC0000005},
         {CauseElevatedRunEndedEarly, false, 0xC0000005}},
        {"the prompt declined",
         0,
         NotThere,
         {ElevatedNotStarted, ErrorCancelled},
         {CauseElevationDeclined, false, ErrorCancelled}},
        {"not started, a policy in the way",
         1,
         Missing,
         {ElevatedNotStarted, 1260},
         {CauseElevationNotStarted, false, 1260}},
        {"not started, the file gone from a drive",
         0,
         NotThere,
         {ElevatedNotStarted, ErrorFileNotFound},
         {CauseElevationNotStarted, false, ErrorFileNotFound}},
        {"the installer's file replaced",
         1,
         Missing,
         {OwnFileNotInPlace, 1006},
         {CauseOwnFileChanged, false, 1006}},
        {"the installer's file removed",
         0,
         NotThere,
         {OwnFileNotInPlace, ErrorFileNotFound},
         {CauseOwnFileChanged, false, ErrorFileNotFound}},
    };
    for (const auto& c : cases) EXPECT_EQ(c.judged, JudgeAfterElevatedRun(c.step, c.found, c.end)) << c.what;
}

}  // namespace
