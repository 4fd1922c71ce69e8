// The text that tells the user which install steps did not complete.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "install/outcome.h"
#include "shell/characters.h"

struct StepFailure {
    const char* step;  // what the step does, e.g. "写入程序文件"
    const char* path;  // the path it worked on, as Windows writes it; empty when its folder is unknown
    Outcome outcome;
    const char* systemMessage;  // the system's words for the error, UTF-8; empty when it has none
};

// The program's own texts are GBK; a path is in the system's code page; the
// system's words are UTF-8, as they may hold what that code page cannot. The
// box is built from pieces, each converted from its own.
enum TextSource : uint8_t {
    TextProgram,
    TextSystem,
    TextWords,
};

// Where the report goes, piece by piece, and how wide a piece shows on screen.
struct ReportSink {
    void (*put)(void* context, TextSource source, const char* text, size_t length);
    int32_t (*width)(void* context, TextSource source, const char* text, size_t length);
    CharacterSize characterSize;  // of the system's code page, for paths
    void* context;
    int32_t limit;  // the widest a line may be
};

// The report: a line a failed step, then the installer's own file where it
// is not "" (in the system's code page), then what may help. A line wider
// than the limit has its path shortened in the middle.
void BuildInstallReport(const StepFailure* failures, size_t count, const char* ownFile,
                        const ReportSink& sink);

// A path as Windows writes it: "\" between the parts, a run of separators
// as one (a leading "\\" of a network path kept). out holds strlen(path) + 1
// bytes.
void WriteDisplayPath(const char* path, CharacterSize size, char* out);
