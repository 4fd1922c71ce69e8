#include <gtest/gtest.h>

#include "install/elevation.h"
#include "tests/unit/outcome_checks.h"

namespace {

const Outcome Refused = {FolderRefused, false, ErrorAccessDenied};
const Outcome InUse = {SystemError, false, 32};
const Outcome ReadOnly = {ReadOnlyTarget, false, ErrorAccessDenied};
const Outcome NotThere = {SystemError, false, ErrorPathNotFound};

TEST(ElevatedRun, HelpsOnlyTheFirstRunOfALimitedTokenWhereAFolderRefused) {
    const struct {
        InstallRun run;
        bool elevated;
        Outcome outcome;
        bool helps;
    } cases[] = {
        {FirstRun, false, Refused, true},
        {FirstRun, true, Refused, false},
        {ElevatedRun, false, Refused, false},
        {ElevatedRun, true, Refused, false},
        {FirstRun, false, Done, false},
        {FirstRun, false, InUse, false},
        {FirstRun, false, ReadOnly, false},
        {FirstRun, false, NotThere, false},
        {FirstRun, false, {FolderInTheWay, true, ErrorAccessDenied}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.helps, ElevatedRunHelps(c.run, c.elevated, c.outcome))
            << "run " << (int)c.run << ", elevated " << c.elevated << ", outcome " << c.outcome;
}

TEST(ElevatedRun, StepsJudgedByWhatIsInPlaceTheExitCodeOnlyGivesTheReason) {
    const struct {
        const char* what;
        Outcome found;
        ElevatedEnd end;
        Outcome judged;
    } cases[] = {
        {"done by the run", Done, {true, 0}, Done},
        {"in place though the run failed later", Done, {true, 32}, Done},
        {"in place, the prompt declined (an earlier install)", Done, {false, ErrorCancelled}, Done},
        {"the run succeeded, the work is not there", NotThere, {true, 0}, NotThere},
        {"the run refused too", NotThere, {true, ErrorAccessDenied}, Refused},
        {"the run failed otherwise", NotThere, {true, 32}, InUse},
        {"the run damaged (its own fatal code)", NotThere, {true, 1392}, {SystemError, false, 1392}},
        {"the prompt declined",
         NotThere,
         {false, ErrorCancelled},
         {ElevationDeclined, false, ErrorCancelled}},
        {"elevation not possible", NotThere, {false, 1260}, {FolderRefused, false, 1260}},
    };
    for (const auto& c : cases) EXPECT_EQ(c.judged, JudgeAfterElevatedRun(c.found, c.end)) << c.what;
}

}  // namespace
