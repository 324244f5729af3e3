// Stops at the steps where a process changes the names in a folder: each call that renames or
// removes a file. A kill just before such a step leaves the folder as a crash there would.
#pragma once

namespace qTarnel {

// Steps are counted from here on, and none is stopped at.
void CountFileSteps();
int FileStepsCounted();
// The process kills itself just before its `step`-th step from here on, counted from 1.
void KillAtFileStep(int step);

}  // namespace qTarnel
