// The box that tells the user which install steps did not complete, in
// UTF-16, its lines fitted to the screen in the message box's font.
#pragma once
#include <stddef.h>

#include "install/report.h"

// Shows the report of these failures, each given its step, the path it
// worked on and its outcome; each failure's path becomes the path as Windows
// writes it (the temporary's, where what stands in the way stands there) and
// its systemMessage the system's words for its error, for the box's life.
// ownFile is the installer's own path where a step failed for it, else "".
void ShowInstallReport(StepFailure* failures, size_t count, const char* ownFile);
