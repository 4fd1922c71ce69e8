// The handlers of MainWindow's events.
#pragma once
#include "shell/events.h"

void OnInstallClick();
void OnCloseClick();
void OnMinimiseClick();
void OnFinishClick();
PressResult OnNotePressed(int32_t x, int32_t y, int32_t keys);
