#include "shell/handlers.h"

#include "download_page.h"
#include "layout_ids.h"
#include "shell/process.h"
#include "shell/window_ops.h"

void OnCloseClick() {
    CloseMainWindow(MainWindow);
    EndProgram(0);
}

void OnFinishClick() {
    CloseMainWindow(MainWindow);
    EndProgram(0);
}

void OnMinimiseClick() { SetWindowState(MainWindow, WindowMinimised); }

PressResult OnNotePressed(int32_t, int32_t, int32_t) {
    OpenWebAddress(DownloadPageAddress);
    return PressNoValue;
}
