#include <gtest/gtest.h>

#include <stdio.h>

#include <string>
#include <vector>

#include "shell/layout.h"

namespace {

void PutU32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; i++) bytes[at + i] = (uint8_t)(value >> (8 * i));
}

// Writes blobs in the packer's format, so each case says what it breaks.
struct Blob {
    std::vector<uint8_t> bytes;
    Blob& U32(uint32_t value) {
        for (int i = 0; i < 4; i++) bytes.push_back((uint8_t)(value >> (8 * i)));
        return *this;
    }
    Blob& Text(const std::string& text) {
        U32((uint32_t)text.size() + 1);
        bytes.insert(bytes.end(), text.begin(), text.end());
        bytes.push_back(0);
        return *this;
    }
    Blob& Raw(const std::vector<uint8_t>& raw) {
        U32((uint32_t)raw.size());
        bytes.insert(bytes.end(), raw.begin(), raw.end());
        return *this;
    }
};

struct EntrySpec {
    uint32_t id = 0x16010002;
    uint32_t kind = KindPicBtn;
    std::string name = "b";
    std::string accessibleName = "安装";
    int32_t width = 10;
    uint32_t flags = 1;
    uint32_t parent = 0;
    uint32_t bindingCount = 0;
    std::string handlerName = "OnInstallClick";
    bool handlerNul = true;
    std::vector<uint8_t> settings;
};

void AddEntry(Blob& b, const EntrySpec& e) {
    b.U32(e.id).U32(e.kind).Text(e.name);
    b.U32(1).U32(2).U32((uint32_t)e.width).U32(4);
    b.U32(e.flags).U32(0).U32(0).Text("").Text(e.accessibleName).U32(e.parent);
    b.U32(e.bindingCount);
    for (uint32_t i = 0; i < e.bindingCount && i < 8; i++) {
        b.U32(0);
        if (e.handlerNul) {
            b.Text(e.handlerName);
        } else {
            b.Raw(std::vector<uint8_t>(e.handlerName.begin(), e.handlerName.end()));
        }
    }
    b.Raw(e.settings);
}

EntrySpec WindowEntry() {
    EntrySpec e;
    e.id = 0x06010000;
    e.kind = KindWindow;
    e.name = "";
    return e;
}

// One window with its own entry and the given controls, then the files.
std::vector<uint8_t> MakeLayout(const std::vector<EntrySpec>& controls, EntrySpec self = WindowEntry(),
                                const std::vector<uint8_t>& files = {}) {
    Blob windows;
    windows.U32(1).U32(0x52010001).U32((uint32_t)controls.size() + 1);
    AddEntry(windows, self);
    for (const EntrySpec& c : controls) AddEntry(windows, c);
    Blob b;
    b.U32(LayoutMagic).U32(LayoutVersion).U32((uint32_t)(LayoutHeaderSize + windows.bytes.size()));
    b.U32((uint32_t)files.size());
    b.bytes.insert(b.bytes.end(), windows.bytes.begin(), windows.bytes.end());
    b.bytes.insert(b.bytes.end(), files.begin(), files.end());
    return b.bytes;
}

std::vector<uint8_t> Fields(std::initializer_list<uint32_t> values) {
    Blob b;
    for (uint32_t v : values) b.U32(v);
    return b.bytes;
}

WindowTable table;

KindSettings Settings(const WindowTemplate& w, uint32_t entry) {
    KindSettings s = {};
    EXPECT_TRUE(ReadKindSettings(&w.entries[entry], w.files, &s)) << "the settings of entry " << entry;
    return s;
}

TEST(Layout, ReadsAWellFormedBlob) {
    EntrySpec button;
    button.bindingCount = 1;
    std::vector<uint8_t> blob = MakeLayout({button});
    ASSERT_TRUE(ReadLayout(blob.data(), blob.size(), &table));
    ASSERT_EQ(1u, table.count);
    const WindowTemplate* w = FindWindowTemplate(&table, 0x52010001);
    ASSERT_NE(nullptr, w);
    EXPECT_EQ(nullptr, FindWindowTemplate(&table, 0x52010002));
    ASSERT_EQ(2u, w->entryCount);
    const LayoutEntry& b = w->entries[1];
    EXPECT_EQ(0x16010002u, b.id);
    EXPECT_EQ(KindPicBtn, b.kind);
    EXPECT_TRUE(BytesEqual(b.name, "b"));
    EXPECT_EQ(0, b.name.data[b.name.size]) << "texts keep their NUL in place";
    EXPECT_TRUE(BytesEqual(b.accessibleName, "安装"));
    EXPECT_EQ(0, b.accessibleName.data[b.accessibleName.size]);
    EXPECT_EQ(1, b.rect.left);
    EXPECT_EQ(2, b.rect.top);
    EXPECT_EQ(10, b.rect.width);
    EXPECT_EQ(4, b.rect.height);
    EXPECT_TRUE(b.visible);
    EXPECT_FALSE(b.disabled);
    ASSERT_EQ(1u, b.bindingCount);
    EXPECT_EQ(EventClick, b.bindings[0].event);
    EXPECT_TRUE(BytesEqual(b.bindings[0].handler, "OnInstallClick"));
}

TEST(Layout, SettingsLeftOutTakeTheirDefaults) {
    EntrySpec box, button, label;
    box.id = 0x16010017;
    box.kind = KindPicBox;
    label.id = 0x1601001A;
    label.kind = KindTransLabel;
    std::vector<uint8_t> blob = MakeLayout({label, box, button});
    ASSERT_TRUE(ReadLayout(blob.data(), blob.size(), &table));
    const WindowTemplate* w = &table.windows[0];

    const WindowSettings ws = Settings(*w, 0).window;
    EXPECT_EQ(1, ws.state) << "a window is centred unless told otherwise";
    EXPECT_TRUE(BytesEqual(ws.title, ""));
    EXPECT_EQ((uint32_t)NoColour, ws.backColour);
    EXPECT_EQ(0u, ws.picture.size);

    const TransLabelSettings ls = Settings(*w, 1).label;
    EXPECT_EQ(0u, ls.effect);
    EXPECT_EQ(0u, ls.textColour);
    EXPECT_EQ(0u, ls.horizontalAlign);
    EXPECT_EQ(1u, ls.verticalAlign);
    EXPECT_EQ(0u, ls.multiLine);
    EXPECT_EQ(0u, ls.font.size);
    EXPECT_TRUE(BytesEqual(ls.text, "透明标签")) << "the default text";
    EXPECT_EQ(0, ls.text.data[ls.text.size]);

    const PicBoxSettings ps = Settings(*w, 2).picBox;
    EXPECT_EQ((uint32_t)NoColour, ps.backColour);
    EXPECT_EQ(0u, ps.picture.size);

    const PicBtnSettings bs = Settings(*w, 3).picBtn;
    EXPECT_EQ(0, bs.mode);
    EXPECT_EQ(0u, bs.down);
    EXPECT_EQ((uint32_t)NoColour, bs.keyColour);
    for (int i = 0; i < PictureCount; i++) EXPECT_EQ(0u, bs.pictures[i].size) << "picture " << i;
}

TEST(Layout, RecordsMayStopAfterAnyFieldAndValuesAreClamped) {
    EntrySpec button, label;
    button.settings = Fields({5, 7});  // mode 5, down 7, nothing more
    label.id = 0x1601001A;
    label.kind = KindTransLabel;
    label.settings = Fields({9, 0x00FF00, 7, 8, 2});
    EntrySpec self = WindowEntry();
    self.settings = Fields({9});
    std::vector<uint8_t> blob = MakeLayout({label, button}, self);
    ASSERT_TRUE(ReadLayout(blob.data(), blob.size(), &table));
    const WindowTemplate* w = &table.windows[0];
    EXPECT_EQ(3, Settings(*w, 0).window.state);
    const TransLabelSettings ls = Settings(*w, 1).label;
    EXPECT_EQ(3u, ls.effect);
    EXPECT_EQ(0x00FF00u, ls.textColour);
    EXPECT_EQ(2u, ls.horizontalAlign);
    EXPECT_EQ(2u, ls.verticalAlign);
    EXPECT_EQ(0u, ls.multiLine) << "only 1 turns multi-line on";
    EXPECT_TRUE(BytesEqual(ls.text, "透明标签"));
    const PicBtnSettings bs = Settings(*w, 2).picBtn;
    EXPECT_EQ(1, bs.mode);
    EXPECT_EQ(1u, bs.down);
    EXPECT_EQ((uint32_t)NoColour, bs.keyColour);
}

TEST(Layout, RejectsMalformedBlobs) {
    struct Case {
        const char* what;
        std::vector<uint8_t> blob;
    };
    std::vector<Case> cases;
    auto withBlob = [&](const char* what, void (*spoil)(std::vector<uint8_t>&)) {
        std::vector<uint8_t> blob = MakeLayout({EntrySpec()});
        spoil(blob);
        cases.push_back({what, blob});
    };
    auto withControl = [&](const char* what, void (*spoil)(EntrySpec&)) {
        EntrySpec e;
        spoil(e);
        cases.push_back({what, MakeLayout({e})});
    };
    auto withSelf = [&](const char* what, void (*spoil)(EntrySpec&)) {
        EntrySpec self = WindowEntry();
        spoil(self);
        cases.push_back({what, MakeLayout({EntrySpec()}, self)});
    };

    withBlob("wrong magic", [](std::vector<uint8_t>& b) { b[0] = 'X'; });
    withBlob("unknown version", [](std::vector<uint8_t>& b) { b[4] = LayoutVersion + 1; });
    withBlob("an earlier version", [](std::vector<uint8_t>& b) { b[4] = 1; });
    // Where the files begin, and their size to the end with it.
    withBlob("the files placed inside the header", [](std::vector<uint8_t>& b) {
        PutU32(b, 8, LayoutHeaderSize - 1);
        PutU32(b, 12, (uint32_t)b.size() - (LayoutHeaderSize - 1));
    });
    withBlob("the files placed past the end", [](std::vector<uint8_t>& b) {
        PutU32(b, 8, (uint32_t)b.size() + 1);
        PutU32(b, 12, 0xFFFFFFFF);
    });
    withBlob("the windows running into the files", [](std::vector<uint8_t>& b) {
        PutU32(b, 8, (uint32_t)b.size() - 1);
        PutU32(b, 12, 1);
    });
    withBlob("more windows than the table holds", [](std::vector<uint8_t>& b) { b[16] = MaxWindows + 1; });
    withBlob("a window counted but missing", [](std::vector<uint8_t>& b) { b[16] = 2; });
    withBlob("no entries", [](std::vector<uint8_t>& b) { b[24] = 0; });
    withBlob("more entries than a window holds", [](std::vector<uint8_t>& b) { b[24] = MaxEntries + 1; });
    withBlob("a byte left over", [](std::vector<uint8_t>& b) { b.push_back(0); });
    withBlob("files short of their size", [](std::vector<uint8_t>& b) { b[12] = 1; });
    // The control's empty record ends the blob: its length word comes last.
    withBlob("a settings record longer than the rest", [](std::vector<uint8_t>& b) { b[b.size() - 4] = 1; });
    withControl("unknown kind", [](EntrySpec& e) { e.kind = 4; });
    withControl("a second window entry", [](EntrySpec& e) { e.kind = KindWindow; });
    withControl("a control with a window identifier", [](EntrySpec& e) { e.id = 0x06010001; });
    withControl("more bindings than an entry holds", [](EntrySpec& e) { e.bindingCount = MaxBindings + 1; });
    withControl("a text without its NUL", [](EntrySpec& e) {
        e.bindingCount = 1;
        e.handlerNul = false;
    });
    withControl("a nested control", [](EntrySpec& e) { e.parent = 0x16010002; });
    withControl("a negative width", [](EntrySpec& e) { e.width = -1; });
    withControl("unknown flags", [](EntrySpec& e) { e.flags = 8; });
    withSelf("a window whose first entry is a control", [](EntrySpec& self) { self.kind = KindPicBox; });
    cases.push_back({"no blob", {}});

    for (const Case& c : cases) {
        EXPECT_FALSE(ReadLayout(c.blob.data(), c.blob.size(), &table)) << "accepted " << c.what;
        EXPECT_EQ(0u, table.count) << "a rejected blob left windows behind: " << c.what;
    }
}

// A file field places its file among the files: any place and size inside
// them, none past their end.
TEST(Layout, FilesLieWhereTheirFieldsPlaceThem) {
    const std::vector<uint8_t> files = {'B', 'M', 1, 2, 3};
    const struct {
        uint32_t at, size;
        bool accepted;
    } cases[] = {
        {0, 5, true},  {2, 3, true},  {5, 0, true},           {0, 0, true},
        {1, 5, false}, {6, 0, false}, {0xFFFFFFFF, 2, false},
    };
    for (const auto& c : cases) {
        EntrySpec button;
        button.settings = Fields({0, 0, NoColour, c.at, c.size});
        std::vector<uint8_t> blob = MakeLayout({button}, WindowEntry(), files);
        ASSERT_TRUE(ReadLayout(blob.data(), blob.size(), &table)) << "at " << c.at << ", " << c.size;
        const WindowTemplate& w = table.windows[0];
        EXPECT_EQ(blob.data() + blob.size() - files.size(), w.files.data);
        EXPECT_EQ(files.size(), w.files.size);
        KindSettings s;
        ASSERT_EQ(c.accepted, ReadKindSettings(&w.entries[1], w.files, &s))
            << "at " << c.at << ", " << c.size;
        if (!c.accepted) continue;
        EXPECT_EQ(w.files.data + c.at, s.picBtn.pictures[PictureNormal].data) << "at " << c.at;
        EXPECT_EQ(c.size, s.picBtn.pictures[PictureNormal].size) << "at " << c.at;
    }
    // The header alone tells where the files begin, before the rest is there;
    // a blob too short for it is all read.
    std::vector<uint8_t> blob = MakeLayout({EntrySpec()}, WindowEntry(), files);
    std::vector<uint8_t> header(blob.begin(), blob.begin() + LayoutHeaderSize);
    header.resize(blob.size());
    EXPECT_EQ(blob.size() - files.size(), LayoutFilesAt(header.data(), header.size()));
    EXPECT_EQ(LayoutHeaderSize - 1, LayoutFilesAt(blob.data(), LayoutHeaderSize - 1));
    PutU32(blob, 8, (uint32_t)blob.size() + 1);
    EXPECT_EQ(blob.size(), LayoutFilesAt(blob.data(), blob.size())) << "placed past the end: the end";
}

// A record inside a sound blob is the kind's to judge, when the element is
// built: reading the layout takes it as bytes.
TEST(Layout, SettingsRecordsTheirKindRejects) {
    Blob unterminated;
    unterminated.U32(0).U32(0).U32(0).U32(1).U32(0).Raw({}).Raw({'a', 'b'});
    const struct {
        const char* what;
        uint32_t kind;
        std::vector<uint8_t> record;
    } cases[] = {
        {"a button's record longer than its fields", KindPicBtn, Fields({0, 0, 0, 0, 0, 0, 0, 0})},
        {"a button's field cut in half", KindPicBtn, {0, 0}},
        {"a button's picture cut inside its field", KindPicBtn, Fields({0, 0, 0, 0})},
        {"a button's picture past the files", KindPicBtn, Fields({0, 0, 0, 0, 1000})},
        {"a picture box's colour cut short", KindPicBox, {0, 0, 0}},
        {"a label's text without its NUL", KindTransLabel, unterminated.bytes},
        {"a window's title with no bytes", KindWindow, Fields({1, 0})},
    };
    for (const auto& c : cases) {
        EntrySpec self = WindowEntry(), control;
        const int judged = c.kind == KindWindow ? 0 : 1;
        EntrySpec& e = judged == 0 ? self : control;
        e.kind = c.kind;
        e.settings = c.record;
        std::vector<uint8_t> blob = MakeLayout({control}, self);
        ASSERT_TRUE(ReadLayout(blob.data(), blob.size(), &table)) << "the blob itself is sound: " << c.what;
        const LayoutEntry& entry = table.windows[0].entries[judged];
        EXPECT_EQ(c.record.size(), entry.settings.size) << c.what;
        KindSettings settings;
        EXPECT_FALSE(ReadKindSettings(&entry, table.windows[0].files, &settings)) << "accepted " << c.what;
    }
}

std::vector<uint8_t> ReadFile(const char* path) {
    std::vector<uint8_t> data;
    FILE* f = fopen(path, "rb");
    if (!f) return data;
    uint8_t chunk[65536];
    for (size_t n; (n = fread(chunk, 1, sizeof chunk, f)) > 0;) data.insert(data.end(), chunk, chunk + n);
    fclose(f);
    return data;
}

// The program's own layout, as the build packs it.
TEST(Layout, TheInstallersLayout) {
    std::vector<uint8_t> blob = ReadFile(LAYOUT_BLOB);
    ASSERT_FALSE(blob.empty()) << "cannot read " << LAYOUT_BLOB;
    ASSERT_TRUE(ReadLayout(blob.data(), blob.size(), &table));
    const WindowTemplate* w = FindWindowTemplate(&table, 0x52010001);
    ASSERT_NE(nullptr, w);
    const struct {
        uint32_t id;
        ControlKind kind;
        const char* name;
        LayoutRect rect;
        bool visible;
        int32_t event;
        const char* handler;
    } expected[] = {
        {0x06010000, KindWindow, "", {50, 50, 500, 364}, true, 0, nullptr},
        {0x1601001A, KindTransLabel, "透明标签1", {144, 344, 376, 32}, true, EventLeftPress, "OnNotePressed"},
        {0x16010017, KindPicBox, "图片框1", {0, 224, 504, 112}, false, 0, nullptr},
        {0x16010016, KindPicBtn, "图形按钮4", {118, 219, 279, 117}, false, EventClick, "OnFinishClick"},
        {0x16010005, KindPicBtn, "图形按钮3", {432, 0, 33, 30}, true, EventClick, "OnMinimiseClick"},
        {0x16010004, KindPicBtn, "图形按钮2", {465, 1, 34, 32}, true, EventClick, "OnCloseClick"},
        {0x16010002, KindPicBtn, "图形按钮1", {115, 219, 283, 125}, true, EventClick, "OnInstallClick"},
    };
    // What a screen reader calls each, in the same order.
    const char* const accessibleNames[] = {"Velkorin 7.5 安装程序",
                                           "如果无法运行，请您安装Microsoft .NET Framework4.0",
                                           "正在安装...",
                                           "安装完成",
                                           "最小化",
                                           "关闭",
                                           "快速安装"};
    ASSERT_EQ(sizeof expected / sizeof expected[0], w->entryCount);
    ASSERT_EQ(sizeof accessibleNames / sizeof accessibleNames[0], w->entryCount);
    for (uint32_t i = 0; i < w->entryCount; i++) {
        const LayoutEntry& e = w->entries[i];
        std::string where = "entry " + std::to_string(i) + " " + expected[i].name;
        EXPECT_EQ(expected[i].id, e.id) << where;
        EXPECT_EQ(expected[i].kind, e.kind) << where;
        EXPECT_TRUE(BytesEqual(e.name, expected[i].name)) << where;
        EXPECT_TRUE(BytesEqual(e.accessibleName, accessibleNames[i])) << where;
        EXPECT_EQ(expected[i].rect.left, e.rect.left) << where;
        EXPECT_EQ(expected[i].rect.top, e.rect.top) << where;
        EXPECT_EQ(expected[i].rect.width, e.rect.width) << where;
        EXPECT_EQ(expected[i].rect.height, e.rect.height) << where;
        EXPECT_EQ(expected[i].visible, e.visible) << where;
        EXPECT_FALSE(e.disabled || e.tabStop || e.tabOrder || e.pointer || e.tag.size || e.parent) << where;
        ASSERT_EQ(expected[i].handler ? 1u : 0u, e.bindingCount) << where;
        if (expected[i].handler) {
            EXPECT_EQ(expected[i].event, e.bindings[0].event) << where;
            EXPECT_TRUE(BytesEqual(e.bindings[0].handler, expected[i].handler)) << where;
        }
        KindSettings s;
        ASSERT_TRUE(ReadKindSettings(&e, w->files, &s)) << where;
        if (e.kind == KindPicBtn) {
            EXPECT_EQ(0, s.picBtn.mode) << where;
            EXPECT_EQ((uint32_t)NoColour, s.picBtn.keyColour) << where;
            EXPECT_GT(s.picBtn.pictures[PictureNormal].size, 54u) << where;
            EXPECT_GT(s.picBtn.pictures[PictureOver].size, 54u) << where;
            EXPECT_EQ(0u, s.picBtn.pictures[PicturePressed].size) << where;
            EXPECT_EQ(0u, s.picBtn.pictures[PictureDisabled].size) << where;
        }
    }
    const WindowSettings ws = Settings(*w, 0).window;
    EXPECT_EQ(1, ws.state);
    EXPECT_TRUE(ws.dragByClient && ws.closeOnEscape);
    EXPECT_GT(ws.picture.size, 500u * 364 * 3);
    EXPECT_EQ(0u, w->entries[1].settings.size) << "the label gives no settings";
    EXPECT_TRUE(BytesEqual(Settings(*w, 1).label.text, "透明标签"));

    // The first frame's pictures (the background, the visible buttons' normal
    // ones) come first among the files, before every other.
    const uint8_t* firstFrameEnd = w->files.data;
    const uint8_t* othersBegin = w->files.data + w->files.size;
    for (uint32_t i = 0; i < w->entryCount; i++) {
        const KindSettings s = Settings(*w, i);
        std::vector<std::pair<Bytes, bool>> pictures;  // each with whether the first frame shows it
        if (w->entries[i].kind == KindWindow) pictures = {{s.window.picture, true}};
        if (w->entries[i].kind == KindPicBox) pictures = {{s.picBox.picture, false}};
        if (w->entries[i].kind == KindPicBtn)
            for (int slot = 0; slot < PictureCount; slot++)
                pictures.push_back({s.picBtn.pictures[slot], slot == PictureNormal && w->entries[i].visible});
        for (const auto& [picture, shown] : pictures) {
            if (!picture.size) continue;
            if (shown && picture.data + picture.size > firstFrameEnd)
                firstFrameEnd = picture.data + picture.size;
            if (!shown && picture.data < othersBegin) othersBegin = picture.data;
        }
    }
    EXPECT_EQ(othersBegin, firstFrameEnd) << "the first frame's pictures end where the others begin";
}

TEST(Layout, TheInstallersLayoutCutAnywhereIsRejected) {
    std::vector<uint8_t> blob = ReadFile(LAYOUT_BLOB);
    ASSERT_FALSE(blob.empty()) << "cannot read " << LAYOUT_BLOB;
    for (size_t length = 0; length < blob.size(); length++) {
        if (ReadLayout(blob.data(), length, &table)) {
            ADD_FAILURE() << "accepted the layout cut to " << length << " of " << blob.size() << " bytes";
            break;
        }
    }
}

}  // namespace
