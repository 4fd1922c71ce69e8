#include "shell/handlers.h"

#include "layout_ids.h"
#include "shell/process.h"
#include "shell/window_ops.h"

#ifndef DOWNLOAD_PAGE_ADDRESS
#error "DOWNLOAD_PAGE_ADDRESS must name the download page"
#endif
constexpr char DownloadPageAddress[] = DOWNLOAD_PAGE_ADDRESS;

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
