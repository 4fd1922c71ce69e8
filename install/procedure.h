// The install procedure behind the install button.
#pragma once

// Installs the carried program and its two shortcuts, then shows the finish
// button, or lists the steps that failed.
void OnInstallClick();
