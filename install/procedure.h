// The install procedure behind the install button, and the elevated run
// that does its machine-wide steps where only an administrator may write.
#pragma once
#include <stdint.h>

// Installs the carried program and its two shortcuts, then shows the finish
// button, or lists the steps that failed.
void OnInstallClick();

// Whether this run is the elevated one: ElevatedRunArgument is its command
// line's only argument. Any other command line is the first run's.
bool ElevatedRunAsked();

// The run of the installer started with ElevatedRunArgument: no window, no
// box, no COM. Creates the install folder and writes the executable, and
// gives the exit code that ElevatedResultCode (install/elevation.h) makes of
// the first step that failed, or of none.
int32_t RunElevatedSteps();
