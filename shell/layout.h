// The layout description: every window of the program and its controls, as
// packed by tools/formats/pack_layout.py, which also gives its numbers (the magic,
// the version, the kinds, the entry flags, the tables' limits, the window
// identifiers' bits, no colour: layout_format.h) and the order and defaults of
// each kind's settings. Reading it never looks past the blob.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "layout_format.h"

// A byte string inside the blob. Texts (names, titles, tags, accessible
// names, label text, handler names) are GBK and have a NUL at data[size];
// files (pictures, fonts) lie among the blob's files, after everything else.
struct Bytes {
    const uint8_t* data;
    uint32_t size;
};

enum ControlEvent : int32_t {
    EventClick = 0,
    EventLeftPress = -1,
};

struct LayoutRect {
    int32_t left, top, width, height;
};

struct EventBinding {
    ControlEvent event;
    Bytes handler;  // handler name; empty leaves the event unbound
};

enum WindowState : int32_t {
    WindowNormal = 0,
    WindowCentred = 1,
    WindowMinimised = 2,
    WindowMaximised = 3,
};

struct WindowSettings {
    WindowState state;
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

enum PictureSlot : int32_t {
    PictureNormal,
    PictureOver,
    PicturePressed,
    PictureDisabled,
    PictureCount,
};

enum ButtonMode : int32_t {
    ButtonPush = 0,
    ButtonToggle = 1,
};

struct PicBtnSettings {
    ButtonMode mode;
    uint32_t down;
    uint32_t keyColour;
    Bytes pictures[PictureCount];
};

enum LabelEffect : uint32_t {
    EffectNone = 0,
    EffectEngraved = 1,
    EffectRaised = 2,
    EffectShadow = 3,
};

enum LabelAlign : uint32_t {
    AlignLeft = 0,
    AlignCentre = 1,
    AlignRight = 2,
    AlignTop = 0,
    AlignMiddle = 1,
    AlignBottom = 2,
};

struct TransLabelSettings {
    LabelEffect effect;
    uint32_t textColour;
    LabelAlign horizontalAlign;  // AlignLeft, AlignCentre or AlignRight
    LabelAlign verticalAlign;    // AlignTop, AlignMiddle or AlignBottom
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
    Bytes accessibleName;  // what a screen reader calls the element
    uint32_t parent;       // always 0, the window: no kind is a container
    EventBinding bindings[MaxBindings];
    uint32_t bindingCount;
    Bytes settings;  // the kind's record, read when the element is built
};

union KindSettings {
    WindowSettings window;
    PicBoxSettings picBox;
    PicBtnSettings picBtn;
    TransLabelSettings label;
};

// The first entry is the window itself; the controls follow in layout order.
struct WindowTemplate {
    uint32_t id;
    LayoutEntry entries[MaxEntries];
    uint32_t entryCount;
    Bytes files;  // the blob's files, where its entries' file fields point
};

struct WindowTable {
    WindowTemplate windows[MaxWindows];
    uint32_t count;
};

// Where the files of a blob of size bytes begin, from its header (its first
// LayoutHeaderSize bytes, or the whole blob when it is shorter), at most at
// its end: everything before is what ReadLayout reads; the files it places.
uint32_t LayoutFilesAt(const uint8_t* blob, size_t size);

// Fills the table from a whole blob; false if anything is cut, too large,
// unknown or left over. The files need not be there yet: only their bytes
// are read later, from the entries' settings.
bool ReadLayout(const uint8_t* blob, size_t size, WindowTable* table);

// The entry's kind-specific settings, the fields its record leaves out at
// their defaults, its files among files; false if the record is cut inside
// a field, holds more than the kind's fields or places a file outside files.
bool ReadKindSettings(const LayoutEntry* entry, Bytes files, KindSettings* settings);

const WindowTemplate* FindWindowTemplate(const WindowTable* table, uint32_t id);

bool BytesEqual(Bytes bytes, const char* text);

// The window's own identifier has its top bits clear; a control's has not.
inline bool IsWindowId(uint32_t id) { return (id >> WindowIdBits) == 0; }
