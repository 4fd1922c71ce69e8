/*
 * Parses the packed layout in place into fixed-size tables. ReadLayout checks the header, then one
 * Reader walks the windows and their entries, stopping where the files begin. Texts and files
 * become Bytes pointing into the blob, so the blob must outlive the table. Each entry's settings
 * stay a raw record until ReadKindSettings lays its fields over the kind's defaults and brings
 * numbers into range.
 */
#include "shell/layout.h"

#include <string.h>

#include "layout_fields.h"
#include "shell/little_endian.h"

namespace {

// A cursor over the blob; any read past the end clears ok and reads zeros.
struct Reader {
    const uint8_t* at;
    const uint8_t* end;
    bool ok;
};

uint32_t ReadU32(Reader* r) {
    // Testing ok first makes a failure stick, so a caller can read several fields in a row and
    // check once at the end.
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
    // The size is compared with the bytes left, not added to the pointer, which a huge size could
    // wrap.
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
    // The stored size counts the NUL, so an empty text has size 1 and a size of 0 is an error.
    if (text.size == 0 || text.data[text.size - 1] != 0) {
        r->ok = false;
        return Bytes{nullptr, 0};
    }
    // A two-letter text is stored as 3 bytes and comes out with size 2, its NUL at data[2].
    text.size--;
    return text;
}

// A file field: where the file's bytes lie among the files, and how many.
Bytes ReadFile(Reader* r, Bytes files) {
    uint32_t at = ReadU32(r), size = ReadU32(r);
    // Size is tested first so that the subtraction cannot wrap. With 100 bytes of files and a size
    // of 40, at may be 60 at most.
    if (!r->ok || size > files.size || at > files.size - size) {
        r->ok = false;
        return Bytes{nullptr, 0};
    }
    return Bytes{files.data + at, size};
}

bool AtEnd(const Reader* r) { return r->ok && r->at == r->end; }

// Kind settings are fields in the order of the kind's table; a record may
// stop after any whole field, and the fields it leaves out keep their
// defaults. False if it holds more than the kind's fields or a field is cut.
bool ReadFields(Reader* r, ControlKind kind, Bytes files, void* settings) {
    const KindFields& k = SettingsFields[kind];
    // A cut field clears ok, which makes AtEnd false for good: the remaining fields are read as
    // zeros and the result is false. Settings are then partly overwritten, so callers must not use
    // them.
    for (uint32_t i = 0; i < k.count && !AtEnd(r); i++) {
        uint8_t* at = (uint8_t*)settings + k.fields[i].at;
        if (k.fields[i].type == FieldU32) {
            uint32_t value = ReadU32(r);
            memcpy(at, &value, sizeof value);
        } else {
            Bytes bytes = k.fields[i].type == FieldText ? ReadText(r) : ReadFile(r, files);
            memcpy(at, &bytes, sizeof bytes);
        }
    }
    // Bytes left once the kind's fields have run out also make this false.
    return AtEnd(r);
}

// Numbers past the last meaning they have act as that one.
template <typename Enum>
Enum Clamped(Enum value, Enum highest) {
    // The unsigned comparison catches negative numbers too: a window state of -1 becomes
    // 0xFFFFFFFF, is above 3 and turns into WindowMaximised.
    return (uint32_t)value > (uint32_t)highest ? highest : value;
}

bool ReadWindowSettings(Reader* r, Bytes files, WindowSettings* s) {
    *s = WindowDefaults;
    if (!ReadFields(r, KindWindow, files, s)) return false;
    s->state = Clamped(s->state, WindowMaximised);
    return true;
}

bool ReadPicBoxSettings(Reader* r, Bytes files, PicBoxSettings* s) {
    *s = PicBoxDefaults;
    return ReadFields(r, KindPicBox, files, s);
}

bool ReadPicBtnSettings(Reader* r, Bytes files, PicBtnSettings* s) {
    *s = PicBtnDefaults;
    if (!ReadFields(r, KindPicBtn, files, s)) return false;
    s->mode = Clamped(s->mode, ButtonToggle);
    // Here a nonzero number means down, whereas multiLine below takes only 1 as set, so a 2 there
    // becomes 0.
    s->down = s->down ? 1 : 0;
    return true;
}

bool ReadTransLabelSettings(Reader* r, Bytes files, TransLabelSettings* s) {
    *s = TransLabelDefaults;
    if (!ReadFields(r, KindTransLabel, files, s)) return false;
    s->effect = Clamped(s->effect, EffectShadow);
    s->horizontalAlign = Clamped(s->horizontalAlign, AlignRight);
    s->verticalAlign = Clamped(s->verticalAlign, AlignBottom);
    s->multiLine = s->multiLine == 1;
    return true;
}

bool ReadEntry(Reader* r, LayoutEntry* e) {
    e->id = ReadU32(r);
    uint32_t kind = ReadU32(r);
    // The kind later indexes SettingsFields, so it is checked before the cast.
    if (kind >= KindCount) return false;
    e->kind = (ControlKind)kind;
    e->name = ReadText(r);
    e->rect.left = ReadI32(r);
    e->rect.top = ReadI32(r);
    e->rect.width = ReadI32(r);
    e->rect.height = ReadI32(r);
    uint32_t flags = ReadU32(r);
    // An unknown flag bit refuses the entry instead of being ignored.
    if (flags & ~(FlagVisible | FlagDisabled | FlagTabStop)) return false;
    e->visible = flags & FlagVisible;
    e->disabled = flags & FlagDisabled;
    e->tabStop = flags & FlagTabStop;
    e->tabOrder = ReadI32(r);
    e->pointer = ReadI32(r);
    e->tag = ReadText(r);
    e->accessibleName = ReadText(r);
    e->parent = ReadU32(r);
    e->bindingCount = ReadU32(r);
    // This must come before the loop, which writes into an array of MaxBindings.
    if (e->bindingCount > MaxBindings) return false;
    for (uint32_t i = 0; i < e->bindingCount; i++) {
        e->bindings[i].event = (ControlEvent)ReadI32(r);
        e->bindings[i].handler = ReadText(r);
    }
    e->settings = ReadBytes(r);
    // Failures of the reads above surface here. Left and top may be negative; width and height may
    // not.
    return r->ok && e->rect.width >= 0 && e->rect.height >= 0;
}

bool ReadWindow(Reader* r, Bytes files, WindowTemplate* w) {
    w->id = ReadU32(r);
    w->files = files;
    w->entryCount = ReadU32(r);
    // The window is itself an entry, so a count of 0 is refused.
    if (!r->ok || w->entryCount == 0 || w->entryCount > MaxEntries) return false;
    for (uint32_t i = 0; i < w->entryCount; i++) {
        LayoutEntry* e = &w->entries[i];
        if (!ReadEntry(r, e)) return false;
        bool first = i == 0;
        // Entry 0 must have both the window kind and a window identifier, and later entries must
        // have neither; a mismatch in either fails.
        if (first != (e->kind == KindWindow) || first != IsWindowId(e->id)) return false;
        // No kind of this runtime is a container.
        if (e->parent != 0) return false;
    }
    return true;
}

}  // namespace

uint32_t LayoutFilesAt(const uint8_t* blob, size_t size) {
    // A blob shorter than the header starts out failed, so the reads give zeros and the whole size
    // is returned.
    Reader r = {blob, blob + size, size >= LayoutHeaderSize};
    ReadU32(&r);  // the magic
    ReadU32(&r);  // the version
    uint32_t at = ReadU32(&r);
    return r.ok && at < size ? at : (uint32_t)size;
}

bool ReadLayout(const uint8_t* blob, size_t size, WindowTable* table) {
    Reader r = {blob, blob + size, blob != nullptr};
    // The count stays 0 until everything has been read, so a failed read leaves a table in which
    // FindWindowTemplate finds nothing.
    table->count = 0;
    // NOLINTNEXTLINE(misc-redundant-expression): two reads in turn, not one value compared twice
    if (ReadU32(&r) != LayoutMagic || ReadU32(&r) != LayoutVersion) return false;
    uint32_t filesAt = ReadU32(&r), filesSize = ReadU32(&r);
    // The files must run exactly to the blob's end: with size 1000 and filesAt 600, filesSize must
    // be 400. Checking filesAt against size first keeps the subtraction from wrapping.
    if (!r.ok || filesAt < LayoutHeaderSize || filesAt > size || filesSize != size - filesAt) return false;
    // From here the reader ends where the files begin, so no entry can read into them, and the
    // AtEnd check below means the entries fill that space exactly.
    r.end = blob + filesAt;
    uint32_t count = ReadU32(&r);
    if (!r.ok || count > MaxWindows) return false;
    const Bytes files = {blob + filesAt, filesSize};
    for (uint32_t i = 0; i < count; i++)
        if (!ReadWindow(&r, files, &table->windows[i])) return false;
    if (!AtEnd(&r)) return false;
    table->count = count;
    return true;
}

bool ReadKindSettings(const LayoutEntry* e, Bytes files, KindSettings* s) {
    Reader r = {e->settings.data, e->settings.data + e->settings.size, true};
    // The kind picks the union member that is filled, so the caller must read the settings back by
    // the same kind.
    switch (e->kind) {
    case KindWindow: return ReadWindowSettings(&r, files, &s->window);
    case KindPicBox: return ReadPicBoxSettings(&r, files, &s->picBox);
    case KindPicBtn: return ReadPicBtnSettings(&r, files, &s->picBtn);
    case KindTransLabel: return ReadTransLabelSettings(&r, files, &s->label);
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
    // Neither length counts the NUL. The zero test keeps memcmp from being handed the null data
    // that an empty Bytes may have.
    return bytes.size == length && (length == 0 || memcmp(bytes.data, text, length) == 0);
}
