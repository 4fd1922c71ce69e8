#include "shell/layout.h"

#include <string.h>

#include "shell/little_endian.h"

namespace {

// A cursor over the blob; any read past the end clears ok and reads zeros.
struct Reader {
    const uint8_t* at;
    const uint8_t* end;
    bool ok;
};

uint32_t ReadU32(Reader* r) {
    if (!r->ok || r->end - r->at < 4) {
        r->ok = false;
        return 0;
    }
    uint32_t value = LoadU32(r->at);
    r->at += 4;
    return value;
}

int32_t ReadI32(Reader* r) { return (int32_t)ReadU32(r); }

Bytes ReadBytes(Reader* r) {
    Bytes bytes = {nullptr, 0};
    uint32_t size = ReadU32(r);
    if (!r->ok || (size_t)(r->end - r->at) < size) {
        r->ok = false;
        return bytes;
    }
    bytes.data = r->at;
    bytes.size = size;
    r->at += size;
    return bytes;
}

// A text is stored with its NUL, so the platform can take it in place.
Bytes ReadText(Reader* r) {
    Bytes text = ReadBytes(r);
    if (text.size == 0 || text.data[text.size - 1] != 0) {
        r->ok = false;
        return Bytes{nullptr, 0};
    }
    text.size--;
    return text;
}

bool AtEnd(const Reader* r) { return r->ok && r->at == r->end; }

// Kind settings are fields in a fixed order; a record may stop after any
// whole field, and the fields it leaves out keep their defaults.
uint32_t Clamp(uint32_t value, uint32_t highest) { return value > highest ? highest : value; }

bool ReadWindowSettings(Reader* r, WindowSettings* s) {
    s->state = WindowCentred;
    s->title = Bytes{(const uint8_t*)"", 0};
    s->backColour = NoColour;
    s->picture = Bytes{nullptr, 0};
    s->dragByClient = 0;
    s->closeOnEscape = 0;
    if (!AtEnd(r)) s->state = (int32_t)Clamp(ReadU32(r), WindowMaximised);
    if (!AtEnd(r)) s->title = ReadText(r);
    if (!AtEnd(r)) s->backColour = ReadU32(r);
    if (!AtEnd(r)) s->picture = ReadBytes(r);
    if (!AtEnd(r)) s->dragByClient = ReadU32(r);
    if (!AtEnd(r)) s->closeOnEscape = ReadU32(r);
    return AtEnd(r);
}

bool ReadPicBoxSettings(Reader* r, PicBoxSettings* s) {
    s->backColour = NoColour;
    s->picture = Bytes{nullptr, 0};
    if (!AtEnd(r)) s->backColour = ReadU32(r);
    if (!AtEnd(r)) s->picture = ReadBytes(r);
    return AtEnd(r);
}

bool ReadPicBtnSettings(Reader* r, PicBtnSettings* s) {
    s->mode = ButtonPush;
    s->down = 0;
    s->keyColour = NoColour;
    for (Bytes& picture : s->pictures) picture = Bytes{nullptr, 0};
    if (!AtEnd(r)) s->mode = (int32_t)Clamp(ReadU32(r), ButtonToggle);
    if (!AtEnd(r)) s->down = ReadU32(r) ? 1 : 0;
    if (!AtEnd(r)) s->keyColour = ReadU32(r);
    for (Bytes& picture : s->pictures)
        if (!AtEnd(r)) picture = ReadBytes(r);
    return AtEnd(r);
}

// GBK for the label's default text.
constexpr char DefaultLabelText[] = "透明标签";

bool ReadTransLabelSettings(Reader* r, TransLabelSettings* s) {
    s->effect = EffectNone;
    s->textColour = 0;
    s->horizontalAlign = AlignLeft;
    s->verticalAlign = AlignMiddle;
    s->multiLine = 0;
    s->font = Bytes{nullptr, 0};
    s->text = Bytes{(const uint8_t*)DefaultLabelText, sizeof DefaultLabelText - 1};
    if (!AtEnd(r)) s->effect = Clamp(ReadU32(r), EffectShadow);
    if (!AtEnd(r)) s->textColour = ReadU32(r);
    if (!AtEnd(r)) s->horizontalAlign = Clamp(ReadU32(r), AlignRight);
    if (!AtEnd(r)) s->verticalAlign = Clamp(ReadU32(r), AlignBottom);
    if (!AtEnd(r)) s->multiLine = ReadU32(r) == 1;
    if (!AtEnd(r)) s->font = ReadBytes(r);
    if (!AtEnd(r)) s->text = ReadText(r);
    return AtEnd(r);
}

enum EntryFlag : uint32_t {
    FlagVisible = 1,
    FlagDisabled = 2,
    FlagTabStop = 4,
};

bool ReadEntry(Reader* r, LayoutEntry* e) {
    e->id = ReadU32(r);
    uint32_t kind = ReadU32(r);
    if (kind > KindTransLabel) return false;
    e->kind = (ControlKind)kind;
    e->name = ReadText(r);
    e->rect.left = ReadI32(r);
    e->rect.top = ReadI32(r);
    e->rect.width = ReadI32(r);
    e->rect.height = ReadI32(r);
    uint32_t flags = ReadU32(r);
    if (flags & ~(FlagVisible | FlagDisabled | FlagTabStop)) return false;
    e->visible = flags & FlagVisible;
    e->disabled = flags & FlagDisabled;
    e->tabStop = flags & FlagTabStop;
    e->tabOrder = ReadI32(r);
    e->pointer = ReadI32(r);
    e->tag = ReadText(r);
    e->parent = ReadU32(r);
    e->bindingCount = ReadU32(r);
    if (e->bindingCount > MaxBindings) return false;
    for (uint32_t i = 0; i < e->bindingCount; i++) {
        e->bindings[i].event = ReadI32(r);
        e->bindings[i].handler = ReadText(r);
    }
    e->settings = ReadBytes(r);
    return r->ok && e->rect.width >= 0 && e->rect.height >= 0;
}

bool ReadWindow(Reader* r, WindowTemplate* w) {
    w->id = ReadU32(r);
    w->entryCount = ReadU32(r);
    if (!r->ok || w->entryCount == 0 || w->entryCount > MaxEntries) return false;
    for (uint32_t i = 0; i < w->entryCount; i++) {
        LayoutEntry* e = &w->entries[i];
        if (!ReadEntry(r, e)) return false;
        bool first = i == 0;
        if (first != (e->kind == KindWindow) || first != IsWindowId(e->id)) return false;
        // No kind of this runtime is a container.
        if (e->parent != 0) return false;
    }
    return true;
}

}  // namespace

bool ReadLayout(const uint8_t* blob, size_t size, WindowTable* table) {
    Reader r = {blob, blob + size, blob != nullptr};
    table->count = 0;
    // NOLINTNEXTLINE(misc-redundant-expression): two reads in turn, not one value compared twice
    if (ReadU32(&r) != LayoutMagic || ReadU32(&r) != LayoutVersion) return false;
    uint32_t count = ReadU32(&r);
    if (!r.ok || count > MaxWindows) return false;
    for (uint32_t i = 0; i < count; i++)
        if (!ReadWindow(&r, &table->windows[i])) return false;
    if (!AtEnd(&r)) return false;
    table->count = count;
    return true;
}

bool ReadKindSettings(const LayoutEntry* e, KindSettings* s) {
    Reader r = {e->settings.data, e->settings.data + e->settings.size, true};
    switch (e->kind) {
    case KindWindow: return ReadWindowSettings(&r, &s->window);
    case KindPicBox: return ReadPicBoxSettings(&r, &s->picBox);
    case KindPicBtn: return ReadPicBtnSettings(&r, &s->picBtn);
    case KindTransLabel: return ReadTransLabelSettings(&r, &s->label);
    }
    return false;
}

const WindowTemplate* FindWindowTemplate(const WindowTable* table, uint32_t id) {
    for (uint32_t i = 0; i < table->count; i++)
        if (table->windows[i].id == id) return &table->windows[i];
    return nullptr;
}

bool BytesEqual(Bytes bytes, const char* text) {
    size_t length = strlen(text);
    return bytes.size == length && (length == 0 || memcmp(bytes.data, text, length) == 0);
}
