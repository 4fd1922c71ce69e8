// What every fuzzer of the layout reader checks: the reader either refuses
// the bytes or hands back a table whose every byte string lies inside the
// blob; the settings readers do the same with each entry's record and the
// files it places, and the label code can take the label's settings as they
// are.
#pragma once
#include <stdlib.h>

#include "shell/kinds/label_format.h"
#include "shell/layout.h"

namespace {

volatile uint8_t sink;

// Every byte is read, so AddressSanitizer sees a string that runs past the blob.
void Touch(Bytes bytes) {
    uint8_t sum = 0;
    for (uint32_t i = 0; i < bytes.size; i++) sum ^= bytes.data[i];
    sink = sum;
}

void TouchText(Bytes text) {
    Touch(text);
    if (text.data[text.size] != 0) abort();
}

// A record its kind rejects fails the build; one it accepts is used as it is.
void CheckSettings(const LayoutEntry& e, Bytes files) {
    Touch(e.settings);
    KindSettings s;
    if (!ReadKindSettings(&e, files, &s)) return;
    switch (e.kind) {
    case KindWindow:
        TouchText(s.window.title);
        Touch(s.window.picture);
        break;
    case KindPicBox: Touch(s.picBox.picture); break;
    case KindPicBtn:
        for (Bytes picture : s.picBtn.pictures) Touch(picture);
        break;
    case KindTransLabel: {
        Touch(s.label.font);
        TouchText(s.label.text);
        LabelTextFormat(s.label);
        TextPass passes[MaxTextPasses];
        int count = LabelTextPasses(s.label, passes);
        if (count < 1 || count > MaxTextPasses) abort();
        break;
    }
    }
}

void CheckLayout(const uint8_t* data, size_t size) {
    static WindowTable table;
    if (!ReadLayout(data, size, &table)) {
        if (table.count != 0) abort();
        return;
    }
    if (table.count > MaxWindows) abort();
    for (uint32_t w = 0; w < table.count; w++) {
        const WindowTemplate& window = table.windows[w];
        if (window.entryCount < 1 || window.entryCount > MaxEntries) abort();
        if (!FindWindowTemplate(&table, window.id)) abort();
        if (window.entries[0].kind != KindWindow) abort();
        Touch(window.files);
        for (uint32_t i = 0; i < window.entryCount; i++) {
            const LayoutEntry& e = window.entries[i];
            if (e.bindingCount > MaxBindings || e.rect.width < 0 || e.rect.height < 0) abort();
            TouchText(e.name);
            TouchText(e.tag);
            TouchText(e.accessibleName);
            for (uint32_t b = 0; b < e.bindingCount; b++) TouchText(e.bindings[b].handler);
            CheckSettings(e, window.files);
        }
    }
}

}  // namespace
