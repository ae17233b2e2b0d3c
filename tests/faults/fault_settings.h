// One seed of the fault tests for the settings: a Kelmor.ini as users have
// them, saved by the settings writer under the fault library, and the checks
// of what the save left.
#pragma once

#include "tests/faults/fault_findings.h"
#include "tests/faults/fault_plan.h"

namespace kelmorite::faults {

// Makes run.directory/work/settings/Kelmor.ini (by the seed: absent, with a
// second hard link, or alone), saves the settings into it under the fault
// library and adds to findings whatever breaks a promise: the file must be
// in one of the states a key-by-key save passes through, the final one when
// the writer succeeded, and a failure must be named.
void runSettings(const SeedRun& run, Findings& findings);

}  // namespace kelmorite::faults
