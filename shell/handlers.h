// The handlers of MainWindow's events that the window itself serves.
#pragma once
#include "shell/events.h"

void OnCloseClick();
void OnMinimiseClick();
void OnFinishClick();
PressResult OnNotePressed(int32_t x, int32_t y, int32_t keys);
