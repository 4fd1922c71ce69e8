#include "shell/handlers.h"

#include "layout_ids.h"
#include "shell/window_ops.h"

#ifndef DOWNLOAD_PAGE_HOST
#error "DOWNLOAD_PAGE_HOST must name the download page's host"
#endif
constexpr char DownloadPageAddress[] = "https://" DOWNLOAD_PAGE_HOST "/html/1666.html";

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
