#include "shell/events.h"

#include "shell/kinds/controls.h"

namespace {

const ProgramHandler* programHandlers;
size_t programHandlerCount;

// The handler that a binding names for its event, or nullptr.
const ProgramHandler* HandlerOf(const EventBinding* binding) {
    for (const ProgramHandler* h = programHandlers; h < programHandlers + programHandlerCount; h++)
        if (h->event == binding->event && BytesEqual(binding->handler, h->name)) return h;
    return nullptr;
}

}  // namespace

bool UseProgramHandlers(const WindowTable* table, const ProgramHandler* handlers, size_t count) {
    programHandlers = handlers;
    programHandlerCount = count;
    for (uint32_t w = 0; w < table->count; w++) {
        const WindowTemplate* t = &table->windows[w];
        for (uint32_t e = 0; e < t->entryCount; e++)
            for (uint32_t b = 0; b < t->entries[e].bindingCount; b++)
                if (t->entries[e].bindings[b].handler.size && !HandlerOf(&t->entries[e].bindings[b]))
                    return false;
    }
    return true;
}

void BindEvents(Control* c) {
    for (uint32_t i = 0; i < c->entry->bindingCount; i++) {
        const ProgramHandler* h = HandlerOf(&c->entry->bindings[i]);
        if (h && h->click) c->onClick = h->click;
        if (h && h->press) c->onPress = h->press;
    }
}
