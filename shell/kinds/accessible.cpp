#include "shell/kinds/accessible.h"

#include <ole2.h>
#include <oleacc.h>

#include "shell/program_window.h"
#include "shell/process.h"
#include "shell/runtime.h"

namespace {

enum ReaderAction : uint8_t {
    ActionNone,
    ActionClick,  // a button's click event
    ActionPress,  // the left-button-pressed event, as a press on the label raises it
};

// What a reader is told of each kind, by ControlKind.
struct KindFace {
    LONG role;
    LONG state;  // besides what is read from the window at each call
    ReaderAction action;
    const char* actionName;
};
constexpr KindFace KindFaces[] = {
    {ROLE_SYSTEM_CLIENT, STATE_SYSTEM_FOCUSABLE, ActionNone, nullptr},
    {ROLE_SYSTEM_GRAPHIC, 0, ActionNone, nullptr},
    {ROLE_SYSTEM_PUSHBUTTON, 0, ActionClick, "按下"},
    {ROLE_SYSTEM_LINK, STATE_SYSTEM_LINKED, ActionPress, "打开"},
};
static_assert(sizeof KindFaces / sizeof KindFaces[0] == KindCount, "KindFaces is indexed by ControlKind");

// Loaded at the first request, from the system folder: only a reader needs
// them, so a start without one loads neither DLL.
struct ReaderFunctions {
    decltype(&CreateStdAccessibleObject) createStandard;
    decltype(&LresultFromObject) lresultFromObject;
    decltype(&SysAllocStringLen) allocateString;
};
ReaderFunctions reader;

bool LoadReaderFunctions() {
    static bool tried;
    if (!tried) {
        tried = true;
        auto oleacc = (HMODULE)LoadSystemDll("oleacc.dll"), oleaut = (HMODULE)LoadSystemDll("oleaut32.dll");
        if (oleacc && oleaut)
            reader = {(decltype(&CreateStdAccessibleObject))(void (*)())GetProcAddress(
                          oleacc, "CreateStdAccessibleObject"),
                      (decltype(&LresultFromObject))(void (*)())GetProcAddress(oleacc, "LresultFromObject"),
                      (decltype(&SysAllocStringLen))(void (*)())GetProcAddress(oleaut, "SysAllocStringLen")};
    }
    return reader.createStandard && reader.lresultFromObject && reader.allocateString;
}

HRESULT Nothing(BSTR* out) {
    *out = nullptr;
    return S_FALSE;
}

// A program text for the reader, converted from its own code page, so that
// it reads right under any system code page; none for an absent or empty one.
HRESULT AnswerText(const char* text, BSTR* out) {
    if (!text || !text[0]) return Nothing(out);
    *out = nullptr;
    int length = MultiByteToWideChar(ProgramCodePage, 0, text, -1, nullptr, 0);
    if (length) *out = reader.allocateString(nullptr, (UINT)length - 1);
    if (!*out) return E_OUTOFMEMORY;
    MultiByteToWideChar(ProgramCodePage, 0, text, -1, *out, length);
    return S_OK;
}

HRESULT AnswerNumber(LONG number, VARIANT* out) {
    out->vt = VT_I4;
    out->lVal = number;
    return S_OK;
}

// The objects speak only for themselves; their children are the windows'.
bool IsSelf(VARIANT child) { return child.vt == VT_I4 && child.lVal == CHILDID_SELF; }

// What shows of a control: its window's rectangle clipped to the program
// window, on the screen, where the pointer can reach it.
RECT ShownPart(HWND control) {
    HWND parent = GetParent(control);
    RECT part, client;
    GetWindowRect(control, &part);
    GetClientRect(parent, &client);
    MapWindowPoints(parent, HWND_DESKTOP, (POINT*)&client, 2);
    IntersectRect(&part, &part, &client);
    return part;
}

// Whether a press of the pointer at the middle of what shows of the control
// would reach it, and not a control lying over it there, as the finish
// button lies over the install button once it shows.
bool Uncovered(HWND control) {
    RECT part = ShownPart(control);
    POINT middle = {(part.left + part.right) / 2, (part.top + part.bottom) / 2};
    HWND parent = GetParent(control);
    ScreenToClient(parent, &middle);
    return !IsRectEmpty(&part) && ChildWindowFromPointEx(parent, middle, CWP_SKIPINVISIBLE) == control;
}

// A reader presses what the pointer could: a control whose handler is
// bound, shown, enabled and not covered, in a window that takes input (no
// box over it), while no click handler runs (the elevated run's wait
// answers a reader meanwhile; its press would run once the handler returned,
// on what the handler had changed).
bool CanAct(const Control* c) {
    if (!c || ClickHandlerRunning()) return false;
    ReaderAction action = KindFaces[c->entry->kind].action;
    bool bound =
        action == ActionClick ? c->onClick != nullptr : action == ActionPress && c->onPress != nullptr;
    return bound && IsWindowVisible(c->window) && IsWindowEnabled(c->window) &&
           IsWindowEnabled(GetParent(c->window)) && Uncovered(c->window);
}

// The object's own interfaces, then how a reader lists the children and
// finds the window, which are the standard object's.
const IID* const Offered[] = {&IID_IUnknown, &IID_IDispatch, &IID_IAccessible, &IID_IEnumVARIANT,
                              &IID_IOleWindow};
constexpr size_t OwnInterfaces = 3;

// One per request, released when the reader lets it go. All its calls come
// on the window's thread, OLE's apartment.
class ElementObject final : public IAccessible {
public:
    ElementObject(HWND window, const LayoutEntry* entry, const Control* control, IAccessible* standard)
        : window_(window), entry_(entry), control_(control), standard_(standard) {}
    // From the process heap; nullptr, and no object, when the heap refuses.
    static void* operator new(size_t size) noexcept { return HeapAlloc(GetProcessHeap(), 0, size); }
    static void operator delete(void* object) { ReleaseBlock(object); }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        for (size_t i = 0; i < sizeof Offered / sizeof Offered[0]; i++) {
            if (iid != *Offered[i]) continue;
            if (i >= OwnInterfaces) return standard_->QueryInterface(iid, out);
            *out = this;
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        if (--references_) return references_;
        standard_->Release();
        delete this;
        return 0;
    }

    // Readers call IAccessible itself, never through IDispatch.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                     UINT*) override {
        return E_NOTIMPL;
    }

    HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override {
        *name = nullptr;
        return IsSelf(child) ? AnswerText((const char*)entry_->accessibleName.data, name) : E_INVALIDARG;
    }
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
        role->vt = VT_EMPTY;
        return IsSelf(child) ? AnswerNumber(KindFaces[entry_->kind].role, role) : E_INVALIDARG;
    }
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override {
        state->vt = VT_EMPTY;
        if (!IsSelf(child)) return E_INVALIDARG;
        LONG flags = KindFaces[entry_->kind].state;
        if (!IsWindowVisible(window_)) flags |= STATE_SYSTEM_INVISIBLE;
        if (!IsWindowEnabled(window_)) flags |= STATE_SYSTEM_UNAVAILABLE;
        if (GetFocus() == window_) flags |= STATE_SYSTEM_FOCUSED;
        return AnswerNumber(flags, state);
    }
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override {
        *action = nullptr;
        if (!IsSelf(child)) return E_INVALIDARG;
        return AnswerText(CanAct(control_) ? KindFaces[entry_->kind].actionName : nullptr, action);
    }
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override {
        if (!IsSelf(child)) return E_INVALIDARG;
        if (!CanAct(control_)) return DISP_E_MEMBERNOTFOUND;
        return PostMessageA(window_, DefaultActionMessage, 0, 0) ? S_OK : E_FAIL;
    }
    // Nothing is selected, and no control takes the focus.
    HRESULT STDMETHODCALLTYPE accSelect(LONG, VARIANT) override { return DISP_E_MEMBERNOTFOUND; }

    // No value, description, help, access key or selection; the names are not to be changed.
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT, BSTR* value) override { return Nothing(value); }
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT, BSTR* description) override {
        return Nothing(description);
    }
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT, BSTR* help) override { return Nothing(help); }
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT, BSTR* shortcut) override {
        return Nothing(shortcut);
    }
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT, LONG*) override { return Nothing(file); }
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* selection) override {
        selection->vt = VT_EMPTY;
        return S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT, BSTR) override { return E_NOTIMPL; }

    // Where the window lies, what lies around it and under a point: the standard object's.
    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override {
        return standard_->get_accParent(parent);
    }
    HRESULT STDMETHODCALLTYPE get_accChildCount(LONG* count) override {
        return standard_->get_accChildCount(count);
    }
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** object) override {
        return standard_->get_accChild(child, object);
    }
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* focus) override { return standard_->get_accFocus(focus); }
    HRESULT STDMETHODCALLTYPE accLocation(LONG* left, LONG* top, LONG* width, LONG* height,
                                          VARIANT child) override {
        return standard_->accLocation(left, top, width, height, child);
    }
    HRESULT STDMETHODCALLTYPE accNavigate(LONG direction, VARIANT start, VARIANT* end) override {
        return standard_->accNavigate(direction, start, end);
    }
    HRESULT STDMETHODCALLTYPE accHitTest(LONG x, LONG y, VARIANT* child) override {
        return standard_->accHitTest(x, y, child);
    }

private:
    ULONG references_ = 1;
    HWND window_;
    const LayoutEntry* entry_;
    const Control* control_;  // nullptr for the window itself
    IAccessible* standard_;
};

}  // namespace

LRESULT AnswerGetObject(HWND window, const LayoutEntry* entry, const Control* control, WPARAM wParam,
                        LPARAM lParam) {
    IAccessible* standard;
    if ((DWORD)lParam != (DWORD)OBJID_CLIENT || !LoadReaderFunctions() ||
        FAILED(reader.createStandard(window, OBJID_CLIENT, IID_IAccessible, (void**)&standard)))
        return DefWindowProcW(window, WM_GETOBJECT, wParam, lParam);
    auto* object = new ElementObject(window, entry, control, standard);
    if (!object) {
        standard->Release();
        return DefWindowProcW(window, WM_GETOBJECT, wParam, lParam);
    }
    LRESULT result = reader.lresultFromObject(IID_IAccessible, wParam, object);
    object->Release();
    return result;
}

void RunDefaultAction(const Control* c) {
    if (!CanAct(c)) return;
    if (KindFaces[c->entry->kind].action == ActionClick)
        RunClickHandler(c->onClick);
    else
        c->onPress(0, 0, 0);  // no pointer: the label's corner, no key held
}
