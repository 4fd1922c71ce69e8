#include "shell/command_line.h"

namespace {

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

}  // namespace

bool OnlyArgumentIs(const wchar_t* line, const wchar_t* argument) {
    // The name runs to its closing quote, or unquoted to the first blank:
    // a name holds no quote of its own.
    if (*line == L'"') {
        for (line++; *line && *line != L'"'; line++) {
        }
        if (*line) line++;
    } else {
        while (*line && !IsBlank(*line)) line++;
    }
    if (!IsBlank(*line)) return false;
    while (IsBlank(*line)) line++;
    for (; *argument; argument++, line++)
        if (*line != *argument) return false;
    while (IsBlank(*line)) line++;
    return *line == 0;
}
