#include "shell/kinds/controls.h"

namespace {

// By ControlKind. The controls take double clicks, which the window leaves
// as two presses, each of which may drag it.
constexpr KindClass KindClasses[] = {
    {KindWindow, WindowClassName, ProgramWindowProc, 0, WS_EX_APPWINDOW},
    {KindPicBox, PicBoxClassName, PicBoxProc, CS_DBLCLKS, 0},
    {KindPicBtn, PicBtnClassName, PicBtnProc, CS_DBLCLKS, 0},
    {KindTransLabel, TransLabelClassName, TransLabelProc, CS_DBLCLKS, WS_EX_TRANSPARENT},
};

constexpr bool EveryKindInItsPlace() {
    for (uint32_t i = 0; i < KindCount; i++)
        if (KindClasses[i].kind != i) return false;
    return sizeof KindClasses / sizeof KindClasses[0] == KindCount;
}
static_assert(EveryKindInItsPlace(), "KindClasses is indexed by ControlKind");

}  // namespace

const KindClass& KindClassOf(ControlKind kind) { return KindClasses[kind]; }

bool RegisterKindClasses() {
    static bool registered;
    if (registered) return true;
    HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof wc;
    wc.hInstance = instance;
    wc.hIcon = (HICON)LoadImageA(instance, "DEFAULT_ICON", IMAGE_ICON, 32, 32, 0);
    wc.hIconSm = (HICON)LoadImageA(instance, "DEFAULT_ICON", IMAGE_ICON, 16, 16, 0);
    wc.hCursor = LoadCursorA(nullptr, (LPCSTR)IDC_ARROW);
    for (const KindClass& k : KindClasses) {
        wc.style = k.style;
        wc.lpfnWndProc = k.procedure;
        wc.lpszClassName = k.name;
        if (!RegisterClassExW(&wc)) return false;
    }
    registered = true;
    return true;
}

HWND CreateControlWindow(Control* c, HWND parent) {
    const KindClass& k = KindClasses[c->entry->kind];
    const LayoutRect& r = c->entry->rect;
    return CreateWindowExW(k.extendedStyle, k.name, nullptr, WS_CHILD | WS_CLIPSIBLINGS, r.left, r.top,
                           r.width, r.height, parent, (HMENU)(UINT_PTR)c->entry->id,
                           GetModuleHandleA(nullptr), c);
}

void* WindowData(HWND window, UINT message, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        void* data = ((const CREATESTRUCTW*)lParam)->lpCreateParams;
        SetWindowLongPtrA(window, GWLP_USERDATA, (LONG_PTR)data);
        return data;
    }
    return (void*)GetWindowLongPtrA(window, GWLP_USERDATA);
}
