#include "shell/handlers.h"

#include "shell/window_ops.h"

#ifndef DOWNLOAD_PAGE_HOST
#error "DOWNLOAD_PAGE_HOST must name the download page's host"
#endif
static const char DownloadPageAddress[] = "https://" DOWNLOAD_PAGE_HOST "/html/1666.html";

const ProgramHandler ProgramHandlers[] = {
    {"OnInstallClick", EventClick, OnInstallClick, nullptr},
    {"OnCloseClick", EventClick, OnCloseClick, nullptr},
    {"OnMinimiseClick", EventClick, OnMinimiseClick, nullptr},
    {"OnFinishClick", EventClick, OnFinishClick, nullptr},
    {"OnNotePressed", EventLeftPress, nullptr, OnNotePressed},
};
const size_t ProgramHandlerCount = sizeof ProgramHandlers / sizeof ProgramHandlers[0];

void OnCloseClick() {
    CloseMainWindow(MainWindow);
    EndProgram(0);
}

void OnFinishClick() {
    CloseMainWindow(MainWindow);
    EndProgram(0);
}

void OnMinimiseClick() { SetWindowState(MainWindow, 2); }

PressResult OnNotePressed(int32_t, int32_t, int32_t) {
    OpenWebAddress(DownloadPageAddress);
    return PressNoValue;
}
