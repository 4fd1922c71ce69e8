// The layout description: every window of the program and its controls, as
// packed by tools/pack_layout.py. Reading it never looks past the blob.
#pragma once
#include <stddef.h>
#include <stdint.h>

// A byte string inside the blob. Texts (names, titles, tags, label text,
// handler names) are GBK and have a NUL at data[size].
struct Bytes {
    const uint8_t* data;
    uint32_t size;
};

enum ControlKind : uint32_t {
    KindWindow = 0,
    KindPicBox = 1,
    KindPicBtn = 2,
    KindTransLabel = 3,
};

enum {
    EventClick = 0,
    EventLeftPress = -1
};

enum {
    NoColour = 0xFF000000u
};

enum {
    MaxWindows = 4,
    MaxEntries = 16,
    MaxBindings = 4
};

struct LayoutRect {
    int32_t left, top, width, height;
};

struct EventBinding {
    int32_t event;
    Bytes handler;  // handler name; empty leaves the event unbound
};

struct WindowSettings {
    int32_t state;  // 0 normal, 1 centred, 2 minimised, 3 maximised
    Bytes title;
    uint32_t backColour;
    Bytes picture;  // tiled over the client area
    uint32_t dragByClient;
    uint32_t closeOnEscape;
};

struct PicBoxSettings {
    uint32_t backColour;
    Bytes picture;  // drawn at its natural size at the top-left corner
};

enum {
    PictureNormal,
    PictureOver,
    PicturePressed,
    PictureDisabled,
    PictureCount
};

struct PicBtnSettings {
    int32_t mode;  // 0 push, 1 toggle
    uint32_t down;
    uint32_t keyColour;
    Bytes pictures[PictureCount];
};

struct TransLabelSettings {
    uint32_t effect;  // 0 none, 1 engraved, 2 raised, 3 shadow
    uint32_t textColour;
    uint32_t horizontalAlign;  // 0 left, 1 centre, 2 right
    uint32_t verticalAlign;    // 0 top, 1 centre, 2 bottom
    uint32_t multiLine;
    Bytes font;  // a LOGFONTA when 60 bytes long
    Bytes text;
};

struct LayoutEntry {
    uint32_t id;
    ControlKind kind;
    Bytes name;
    LayoutRect rect;
    bool visible;
    bool disabled;
    bool tabStop;
    int32_t tabOrder;
    int32_t pointer;
    Bytes tag;
    uint32_t parent;  // always 0, the window: no kind is a container
    EventBinding bindings[MaxBindings];
    uint32_t bindingCount;
    union {
        WindowSettings window;
        PicBoxSettings picBox;
        PicBtnSettings picBtn;
        TransLabelSettings label;
    };
};

// The first entry is the window itself; the controls follow in layout order.
struct WindowTemplate {
    uint32_t id;
    LayoutEntry entries[MaxEntries];
    uint32_t entryCount;
};

struct WindowTable {
    WindowTemplate windows[MaxWindows];
    uint32_t count;
};

enum : uint32_t {
    LayoutMagic = 0x59414C56u /* "VLAY" */,
    LayoutVersion = 1
};

// Fills the table from a whole blob; false if anything is cut, too large,
// unknown or left over.
bool ReadLayout(const uint8_t* blob, size_t size, WindowTable* table);

const WindowTemplate* FindWindowTemplate(const WindowTable* table, uint32_t id);

bool BytesEqual(Bytes bytes, const char* text);
