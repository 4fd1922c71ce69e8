#include "shell/carried/blocks.h"
#include "shell/kinds/accessible.h"
#include "shell/kinds/controls.h"

#include <stddef.h>

#include "shell/kinds/label_format.h"
#include "shell/process.h"
#include "shell/scope.h"

static_assert(TextCentre == DT_CENTER && TextRight == DT_RIGHT && TextVCentre == DT_VCENTER &&
                  TextBottom == DT_BOTTOM && TextWordBreak == DT_WORDBREAK && TextSingleLine == DT_SINGLELINE,
              "label formats are DrawText's");
static_assert(sizeof(LOGFONTA) == 60, "the font setting is a LOGFONTA");

namespace {

// The font setting, its face name GBK as the program's texts are. Without
// one, the default GUI font as a Chinese Windows has it (SimSun, 9 points,
// GB2312), since that of any other code page has no Chinese glyphs (four
// boxes): the text draws as there wherever that face is installed, and in a
// Chinese face that the character set picks where it is not.
HFONT MakeFont(Bytes record) {
    LOGFONTW font = {};
    if (record.size == sizeof(LOGFONTA)) {
        ExpandCarriedThrough(record.data + record.size);
        LOGFONTA given;
        CopyMemory(&given, record.data, sizeof given);
        CopyMemory(&font, &given, offsetof(LOGFONTA, lfFaceName));
        MultiByteToWideChar(ProgramCodePage, 0, given.lfFaceName, LF_FACESIZE, font.lfFaceName, LF_FACESIZE);
        font.lfFaceName[LF_FACESIZE - 1] = 0;
    } else {
        WindowDC screen(nullptr);
        font.lfHeight = -MulDiv(9, GetDeviceCaps(screen, LOGPIXELSY), 72);
        font.lfCharSet = GB2312_CHARSET;
        CopyMemory(font.lfFaceName, L"SimSun", sizeof L"SimSun");
    }
    return CreateFontIndirectW(&font);
}

// No background of its own: whatever lies beneath shows through the text.
void PaintLabel(HWND hwnd, Control* c) {
    Paint dc(hwnd);
    const TransLabelSettings& s = c->settings.label;
    if (s.text.size) {
        Selection font(dc, c->label.font ? (HGDIOBJ)c->label.font : GetStockObject(DEFAULT_GUI_FONT));
        SetBkMode(dc, TRANSPARENT);
        RECT client;
        GetClientRect(hwnd, &client);
        UINT format = LabelTextFormat(s);
        TextPass passes[MaxTextPasses];
        int count = LabelTextPasses(s, passes);
        for (int i = 0; i < count; i++) {
            RECT r = client;
            OffsetRect(&r, passes[i].dx, passes[i].dy);
            SetTextColor(dc, passes[i].colour);
            DrawTextW(dc, c->label.text, -1, &r, format);
        }
    }
}

}  // namespace

LRESULT CALLBACK TransLabelProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* c = (Control*)WindowData(hwnd, message, lParam);
    switch (message) {
    case WM_CREATE:
        c->label.font = MakeFont(c->settings.label.font);
        c->label.text = WidenText((const char*)c->settings.label.text.data, ProgramCodePage);
        // Its window text is its text.
        SetWindowTextW(hwnd, c->label.text);
        return 0;
    case WM_GETOBJECT: return AnswerGetObject(hwnd, c->entry, c, wParam, lParam);
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: PaintLabel(hwnd, c); return 0;
    case WM_NCDESTROY:
        if (c->label.font) DeleteObject(c->label.font);
        c->label.font = nullptr;
        ReleaseBlock(c->label.text);
        c->label.text = nullptr;
        break;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}
