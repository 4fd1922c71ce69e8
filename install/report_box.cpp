#include "install/report_box.h"

#include <windows.h>

#include "install/operations.h"
#include "layout_ids.h"
#include "shell/process.h"
#include "shell/scope.h"
#include "shell/window_ops.h"

namespace {

// The report in UTF-16, each piece converted from its own code page; on the
// heap, so that no stack frame of the program reaches a page (the build
// probes none).
constexpr size_t ReportUnits = 4096;
struct WideReport {
    HDC dc;
    WCHAR* text;  // ReportUnits of them
    size_t length;
};

UINT CodePageOf(TextSource source) {
    return source == TextProgram ? ProgramCodePage : source == TextSystem ? SystemCodePage : CP_UTF8;
}

// What does not fit is left out, never written past the end.
void PutPiece(void* context, TextSource source, const char* text, size_t length) {
    auto* report = (WideReport*)context;
    int room = (int)(ReportUnits - 1 - report->length);
    if (length)
        report->length += MultiByteToWideChar(CodePageOf(source), 0, text, (int)length,
                                              report->text + report->length, room);
    report->text[report->length] = 0;
}

int32_t MeasurePiece(void* context, TextSource source, const char* text, size_t length) {
    // A byte of text is at most one UTF-16 unit.
    HeapBlock wide((wchar_t*)AllocateBlock((uint32_t)(length + 1) * sizeof(wchar_t)));
    int units = length ? MultiByteToWideChar(CodePageOf(source), 0, text, (int)length, wide, (int)length) : 0;
    SIZE size = {};
    GetTextExtentPoint32W(((WideReport*)context)->dc, wide, units, &size);
    return size.cx;
}

}  // namespace

void ShowInstallReport(StepFailure* failures, size_t count, const char* ownFile) {
    // The system's words for each error, UTF-8; on the heap, as the frame
    // stays under a page.
    constexpr uint32_t MessageBytes = 3 * 256;
    HeapBlock messages((char*)AllocateBlock((uint32_t)count * MessageBytes));
    // Each path as Windows writes it, which is never longer.
    size_t pathBytes = 0;
    for (size_t i = 0; i < count; i++) pathBytes += strlen(failures[i].path) + 1;
    HeapBlock shown((char*)AllocateBlock((uint32_t)pathBytes));
    char* path = shown;
    for (size_t i = 0; i < count; i++) {
        const Outcome& outcome = failures[i].outcome;
        size_t given = strlen(failures[i].path) + 1;
        WriteDisplayPath(failures[i].path, SystemCharacterSize, path);
        // The obstacle at the temporary is named there: that is what to clear.
        if (outcome.atTemporary && path[0])
            path[strlen(path) - 1] = TemporaryLastByte(path[strlen(path) - 1]);
        // In UTF-16, whatever the code page: the system's language may have
        // characters that it lacks. A UTF-16 unit is at most 3 bytes of UTF-8.
        WCHAR words[256];
        DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                      outcome.error, 0, words, 256, nullptr);
        while (length && (words[length - 1] == '\n' || words[length - 1] == '\r' || words[length - 1] == ' '))
            length--;
        char* message = messages + i * MessageBytes;
        message[length ? WideCharToMultiByte(CP_UTF8, 0, words, (int)length, message, MessageBytes - 1,
                                             nullptr, nullptr)
                       : 0] = 0;
        failures[i].path = path;
        failures[i].systemMessage = message;
        path += given;
    }
    // Lines measured in the message box's font: a line wider than the screen
    // would push the step and its reason off it. The box adds its icon and
    // margins to the text.
    NONCLIENTMETRICSW metrics = {};
    metrics.cbSize = sizeof metrics;
    GdiObject<HFONT> font(SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)
                              ? CreateFontIndirectW(&metrics.lfMessageFont)
                              : nullptr);
    WindowDC screen(nullptr);
    Selection selected(screen, font ? (HGDIOBJ)font : GetStockObject(DEFAULT_GUI_FONT));
    HeapBlock text((WCHAR*)AllocateBlock(ReportUnits * sizeof(WCHAR)));
    WideReport report = {screen, text, 0};
    text[0] = 0;
    const ReportSink sink = {PutPiece, MeasurePiece, SystemCharacterSize, &report,
                             GetSystemMetrics(SM_CXSCREEN) * 3 / 4};
    BuildInstallReport(failures, count, ownFile, sink);
    ShowErrorBox(MainWindow, "安装未完成", report.text);
}
