// The window operations that handlers use.
#pragma once
#include "shell/runtime.h"

void SetControlVisible(ControlRef control, int32_t visible);
void SetWindowState(ControlRef window, int32_t state);
void OpenWebAddress(const char* address);
