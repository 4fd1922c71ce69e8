// What a screen reader gets of MainWindow's elements inside the installer's
// own process, where COM hands an object over as it is (a reader's helper
// loaded there calls it so), not through a proxy that keeps its identity for
// it: the object's other interfaces lead back to it, and once its window is
// gone it answers that it is disconnected.
#include <ole2.h>
#include <oleacc.h>

#include "tests/unit/main_window.h"

namespace {

class AccessibleTest : public MainWindowTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
        MainWindowTest::SetUp();
    }
    void TearDown() override {
        MainWindowTest::TearDown();
        CoUninitialize();
    }

    // Each element's object by what it is: the window's client object and
    // its frame, then each control's.
    struct Element {
        HWND window;
        LONG id;
        uint32_t control;  // its identifier, 0 for the window's two
    };
    size_t Elements(Element* elements) {
        size_t count = 0;
        elements[count++] = {w->window, OBJID_CLIENT, 0};
        elements[count++] = {w->window, OBJID_WINDOW, 0};
        for (uint32_t i = 0; i < w->controlCount; i++)
            elements[count++] = {w->controls[i].window, OBJID_CLIENT, w->controls[i].entry->id};
        return count;
    }
};

// The object the window answers WM_GETOBJECT with, as a reader in the
// process gets it; nullptr when it gives none.
IAccessible* ObjectOf(HWND window, LONG id) {
    LRESULT answer = SendMessageW(window, WM_GETOBJECT, 0, (LPARAM)id);
    IAccessible* object = nullptr;
    if (answer <= 0 || FAILED(ObjectFromLresult(answer, IID_IAccessible, 0, (void**)&object))) return nullptr;
    return object;
}

VARIANT Self() {
    VARIANT self;
    VariantInit(&self);
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    return self;
}

// The object's name, or an empty text.
std::wstring NameOf(IAccessible* object) {
    BSTR name = nullptr;
    std::wstring text = object->get_accName(Self(), &name) == S_OK && name ? name : L"";
    SysFreeString(name);
    return text;
}

TEST_F(AccessibleTest, OtherInterfacesLeadBackToTheSameNamedObject) {
    Element elements[MaxEntries + 1];
    size_t count = Elements(elements);
    for (size_t i = 0; i < count; i++) {
        const Element& e = elements[i];
        IAccessible* object = ObjectOf(e.window, e.id);
        ASSERT_NE(nullptr, object) << "object " << e.id << " of 0x" << std::hex << e.control;
        IUnknown* self = nullptr;
        ASSERT_EQ(S_OK, object->QueryInterface(IID_IUnknown, (void**)&self));
        std::wstring name = NameOf(object);
        EXPECT_FALSE(name.empty()) << "object " << e.id << " of 0x" << std::hex << e.control;
        for (const IID* iid : {&IID_IEnumVARIANT, &IID_IOleWindow}) {
            IUnknown* other = nullptr;
            if (FAILED(object->QueryInterface(*iid, (void**)&other))) {
                // A reader finds the window of an object through it.
                EXPECT_NE(&IID_IOleWindow, iid) << "object " << e.id << " of 0x" << std::hex << e.control;
                continue;
            }
            IUnknown* back = nullptr;
            IAccessible* again = nullptr;
            EXPECT_EQ(S_OK, other->QueryInterface(IID_IUnknown, (void**)&back));
            EXPECT_EQ(S_OK, other->QueryInterface(IID_IAccessible, (void**)&again));
            EXPECT_EQ(self, back) << (iid == &IID_IOleWindow ? "IOleWindow" : "IEnumVARIANT") << " of object "
                                  << e.id << " of 0x" << std::hex << e.control;
            if (again) {
                EXPECT_EQ(name, NameOf(again));
                again->Release();
            }
            if (back) back->Release();
            other->Release();
        }
        self->Release();
        object->Release();
    }
}

// The calls a reader makes, each by its name.
template <HRESULT (STDMETHODCALLTYPE IAccessible::*get)(VARIANT, BSTR*)>
HRESULT ReadText(IAccessible* object) {
    BSTR text = nullptr;
    HRESULT result = (object->*get)(Self(), &text);
    SysFreeString(text);
    return result;
}
template <HRESULT (STDMETHODCALLTYPE IAccessible::*get)(VARIANT, VARIANT*)>
HRESULT ReadNumber(IAccessible* object) {
    VARIANT number;
    VariantInit(&number);
    return (object->*get)(Self(), &number);
}
struct ReaderCall {
    const char* name;
    HRESULT (*call)(IAccessible* object);
};
const ReaderCall ReaderCalls[] = {
    {"get_accName", ReadText<&IAccessible::get_accName>},
    {"get_accValue", ReadText<&IAccessible::get_accValue>},
    {"get_accDefaultAction", ReadText<&IAccessible::get_accDefaultAction>},
    {"get_accRole", ReadNumber<&IAccessible::get_accRole>},
    {"get_accState", ReadNumber<&IAccessible::get_accState>},
    {"accLocation",
     [](IAccessible* o) {
         LONG left, top, width, height;
         return o->accLocation(&left, &top, &width, &height, Self());
     }},
    {"get_accParent",
     [](IAccessible* o) {
         IDispatch* parent = nullptr;
         HRESULT result = o->get_accParent(&parent);
         if (parent) parent->Release();
         return result;
     }},
    {"get_accChildCount",
     [](IAccessible* o) {
         LONG count;
         return o->get_accChildCount(&count);
     }},
    {"IOleWindow::GetWindow",
     [](IAccessible* o) {
         IOleWindow* window = nullptr;
         HRESULT result = o->QueryInterface(IID_IOleWindow, (void**)&window);
         if (FAILED(result)) return result;
         HWND handle;
         result = window->GetWindow(&handle);
         window->Release();
         return result;
     }},
};

// Answered while the window stands, and only disconnected once it is gone,
// though the handle may by then name another window.
TEST_F(AccessibleTest, ObjectsOfADestroyedWindowAnswerDisconnected) {
    Element elements[MaxEntries + 1];
    size_t count = Elements(elements);
    IAccessible* objects[MaxEntries + 1];
    for (size_t i = 0; i < count; i++) {
        objects[i] = ObjectOf(elements[i].window, elements[i].id);
        ASSERT_NE(nullptr, objects[i])
            << "object " << elements[i].id << " of 0x" << std::hex << elements[i].control;
    }
    for (bool gone : {false, true}) {
        if (gone) DestroyWindow(w->window);
        for (size_t i = 0; i < count; i++)
            for (const ReaderCall& c : ReaderCalls) {
                HRESULT result = c.call(objects[i]);
                EXPECT_EQ(gone, result == RPC_E_DISCONNECTED)
                    << c.name << " of object " << elements[i].id << " of 0x" << std::hex
                    << elements[i].control
                    << (gone ? " once its window is gone: 0x" : " while its window stands: 0x") << result;
            }
    }
    for (size_t i = 0; i < count; i++) objects[i]->Release();
}

}  // namespace
