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

// A program text for the reader, converted from its own code page, so that
// it reads right under any system code page; none for an absent or empty one.
HRESULT AnswerText(const char* text, BSTR* out) {
    *out = nullptr;
    if (!text || !text[0]) return S_FALSE;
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

// One per request, released when the reader lets it go. All its calls come
// on the window's thread, OLE's apartment. Its IEnumVARIANT and IOleWindow
// are its own, so that a reader going from one to another stays with this
// object and its names; the children it lists are the standard object's.
// Once its window is gone it answers nothing but RPC_E_DISCONNECTED.
class ElementObject final : public IAccessible, public IEnumVARIANT, public IOleWindow {
public:
    // face: what the reader is told of the element's kind; nullptr for the
    // window's frame, all of whose answers but the name are the standard
    // object's. children: the standard object's enumerator, or nullptr.
    ElementObject(HWND window, const char* name, const KindFace* face, const Control* control,
                  IAccessible* standard, IEnumVARIANT* children)
        : window_(window),
          owner_(GetWindowLongPtrA(window, GWLP_USERDATA)),
          name_(name),
          face_(face),
          control_(control),
          standard_(standard),
          children_(children) {}
    // From the process heap; nullptr, and no object, when the heap refuses.
    static void* operator new(size_t size) noexcept { return HeapAlloc(GetProcessHeap(), 0, size); }
    static void operator delete(void* object) { ReleaseBlock(object); }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        *out = nullptr;
        if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IAccessible)
            *out = (IAccessible*)this;
        else if (iid == IID_IOleWindow)
            *out = (IOleWindow*)this;
        else if (iid == IID_IEnumVARIANT && children_)
            *out = (IEnumVARIANT*)this;
        if (!*out) return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        if (--references_) return references_;
        if (children_) children_->Release();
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
        if (!Connected()) return RPC_E_DISCONNECTED;
        return IsSelf(child) ? AnswerText(name_, name) : E_INVALIDARG;
    }
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
        if (!face_) return Standard(&IAccessible::get_accRole, child, role);
        role->vt = VT_EMPTY;
        if (!Connected()) return RPC_E_DISCONNECTED;
        return IsSelf(child) ? AnswerNumber(face_->role, role) : E_INVALIDARG;
    }
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override {
        if (!face_) return Standard(&IAccessible::get_accState, child, state);
        state->vt = VT_EMPTY;
        if (!Connected()) return RPC_E_DISCONNECTED;
        if (!IsSelf(child)) return E_INVALIDARG;
        LONG flags = face_->state;
        if (!IsWindowVisible(window_)) flags |= STATE_SYSTEM_INVISIBLE;
        if (!IsWindowEnabled(window_)) flags |= STATE_SYSTEM_UNAVAILABLE;
        if (GetFocus() == window_) flags |= STATE_SYSTEM_FOCUSED;
        if (control_ && control_->alerted) flags |= STATE_SYSTEM_ALERT_MEDIUM;
        return AnswerNumber(flags, state);
    }
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override {
        if (!face_) return Standard(&IAccessible::get_accDefaultAction, child, action);
        *action = nullptr;
        if (!Connected()) return RPC_E_DISCONNECTED;
        if (!IsSelf(child)) return E_INVALIDARG;
        return AnswerText(CanAct(control_) ? face_->actionName : nullptr, action);
    }
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override {
        if (!face_) return Standard(&IAccessible::accDoDefaultAction, child);
        if (!Connected()) return RPC_E_DISCONNECTED;
        if (!IsSelf(child)) return E_INVALIDARG;
        if (!CanAct(control_)) return DISP_E_MEMBERNOTFOUND;
        return PostMessageA(window_, DefaultActionMessage, 0, 0) ? S_OK : E_FAIL;
    }
    // Nothing is selected, and no control takes the focus.
    HRESULT STDMETHODCALLTYPE accSelect(LONG, VARIANT) override {
        return Connected() ? DISP_E_MEMBERNOTFOUND : RPC_E_DISCONNECTED;
    }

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
        return Connected() ? S_FALSE : RPC_E_DISCONNECTED;
    }
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT, BSTR) override { return E_NOTIMPL; }

    // A control lies where it shows, clipped to the window as its presses
    // are; the window, and what lies around an element and under a point,
    // are the standard object's.
    HRESULT STDMETHODCALLTYPE accLocation(LONG* left, LONG* top, LONG* width, LONG* height,
                                          VARIANT child) override {
        if (!control_ || !IsSelf(child))
            return Standard(&IAccessible::accLocation, left, top, width, height, child);
        if (!Connected()) return RPC_E_DISCONNECTED;
        RECT part = ShownPart(window_);
        *left = part.left;
        *top = part.top;
        *width = part.right - part.left;
        *height = part.bottom - part.top;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override {
        return Standard(&IAccessible::get_accParent, parent);
    }
    HRESULT STDMETHODCALLTYPE get_accChildCount(LONG* count) override {
        return Standard(&IAccessible::get_accChildCount, count);
    }
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** object) override {
        return Standard(&IAccessible::get_accChild, child, object);
    }
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* focus) override {
        return Standard(&IAccessible::get_accFocus, focus);
    }
    HRESULT STDMETHODCALLTYPE accNavigate(LONG direction, VARIANT start, VARIANT* end) override {
        return Standard(&IAccessible::accNavigate, direction, start, end);
    }
    HRESULT STDMETHODCALLTYPE accHitTest(LONG x, LONG y, VARIANT* child) override {
        return Standard(&IAccessible::accHitTest, x, y, child);
    }

    // The children, as the standard object lists them; a copy of the list is
    // an object of this element too.
    HRESULT STDMETHODCALLTYPE Next(ULONG count, VARIANT* items, ULONG* fetched) override {
        return Connected() ? children_->Next(count, items, fetched) : RPC_E_DISCONNECTED;
    }
    HRESULT STDMETHODCALLTYPE Skip(ULONG count) override {
        return Connected() ? children_->Skip(count) : RPC_E_DISCONNECTED;
    }
    HRESULT STDMETHODCALLTYPE Reset() override {
        return Connected() ? children_->Reset() : RPC_E_DISCONNECTED;
    }
    HRESULT STDMETHODCALLTYPE Clone(IEnumVARIANT** copy) override {
        *copy = nullptr;
        if (!Connected()) return RPC_E_DISCONNECTED;
        IEnumVARIANT* children;
        HRESULT result = children_->Clone(&children);
        if (FAILED(result)) return result;
        standard_->AddRef();
        auto* object = new ElementObject(window_, name_, face_, control_, standard_, children);
        if (!object) {
            children->Release();
            standard_->Release();
            return E_OUTOFMEMORY;
        }
        *copy = object;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE GetWindow(HWND* window) override {
        *window = nullptr;
        if (!Connected()) return RPC_E_DISCONNECTED;
        *window = window_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }

private:
    // The window still stands, and is the element's: a handle of a destroyed
    // window may name another one later.
    bool Connected() const {
        return IsWindow(window_) && GetWindowLongPtrA(window_, GWLP_USERDATA) == owner_;
    }

    template <typename... Parameters, typename... Arguments>
    HRESULT Standard(HRESULT (STDMETHODCALLTYPE IAccessible::*call)(Parameters...), Arguments... arguments) {
        return Connected() ? (standard_->*call)(arguments...) : RPC_E_DISCONNECTED;
    }

    HRESULT Nothing(BSTR* out) const {
        *out = nullptr;
        return Connected() ? S_FALSE : RPC_E_DISCONNECTED;
    }

    ULONG references_ = 1;
    HWND window_;
    LONG_PTR owner_;  // the object the window was made for (WindowData)
    const char* name_;
    const KindFace* face_;
    const Control* control_;  // nullptr for the window itself
    IAccessible* standard_;
    IEnumVARIANT* children_;
};

}  // namespace

LRESULT AnswerGetObject(HWND window, const LayoutEntry* entry, const Control* control, WPARAM wParam,
                        LPARAM lParam) {
    // The client area is the element's. The program window's frame, its own
    // object, is the standard one named as the element: its text stays empty.
    LONG id = (LONG)(DWORD)lParam;
    bool client = id == OBJID_CLIENT;
    IAccessible* standard;
    if ((!client && (id != OBJID_WINDOW || control)) || !LoadReaderFunctions() ||
        FAILED(reader.createStandard(window, id, IID_IAccessible, (void**)&standard)))
        return DefWindowProcW(window, WM_GETOBJECT, wParam, lParam);
    IEnumVARIANT* children = nullptr;
    if (FAILED(standard->QueryInterface(IID_IEnumVARIANT, (void**)&children))) children = nullptr;
    auto* object = new ElementObject(window, (const char*)entry->accessibleName.data,
                                     client ? &KindFaces[entry->kind] : nullptr, control, standard, children);
    if (!object) {
        if (children) children->Release();
        standard->Release();
        return DefWindowProcW(window, WM_GETOBJECT, wParam, lParam);
    }
    LRESULT result = reader.lresultFromObject(IID_IAccessible, wParam, (IAccessible*)object);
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
