#include "install/report.h"

#include <string.h>

#include "shell/text_builder.h"

namespace {

constexpr char Ellipsis[] = "…";
// What helps where a folder refused, where the user declined the prompt for the rights to write there,
// and where the elevated run could not start (from a drive or share its account cannot reach, say).
constexpr char AdministratorHint[] = "请使用管理员账户重试。";
constexpr char PromptHint[] = "请重试，并在系统询问是否允许更改时选择“是”。";
constexpr char LocalCopyHint[] = "请将安装程序复制到本机磁盘后再运行。";

// The character boundary at or below at, or at or above it.
size_t Boundary(const char* text, size_t length, size_t at, bool up, CharacterSize size) {
    size_t i = 0;
    while (i < length) {
        size_t next = NextCharacter(text, i, length, size);
        if (next > at) return up && i < at ? next : i;
        i = next;
    }
    return length;
}

// A path with its middle left out: the bytes before head and from tail on.
struct Shortened {
    size_t head, tail;
};

Shortened KeepOf(const char* path, size_t length, size_t keep, CharacterSize size) {
    size_t head = Boundary(path, length, keep / 2, false, size);
    return {head, Boundary(path, length, length - (keep - head), true, size)};
}

// The reason shown after the path: the cause where it says more than the system does.
const char* CauseText(FailureCause cause) {
    switch (cause) {
    case CauseReadOnlyTarget: return "该文件为只读文件";
    case CauseHiddenTarget: return "该文件为隐藏或系统文件";
    case CauseFolderInTheWay: return "此处已有同名文件夹";
    case CauseDesktopUnknown: return "无法确定桌面文件夹";
    case CauseProgramsUnknown: return "无法确定开始菜单程序文件夹";
    case CauseEarlierStepFailed: return "上一步未能完成";
    case CauseElevatedRunEndedEarly: return "提升权限的安装进程提前结束";
    case CauseProgramFilesNotSystems: return "提升权限后的 ProgramFiles 不是系统的程序文件夹";
    case CauseOwnFileChanged: return "安装程序文件已不在原处或已被替换";
    case CauseTargetUnusable: return "目标程序的路径无法使用";
    case CauseNone:
    case CauseSystemError:
    case CauseFolderRefused:
    case CauseElevationDeclined:
    case CauseElevationNotStarted: break;
    }
    return nullptr;
}

struct Line {
    const ReportSink& sink;

    void Put(TextSource source, const char* text, size_t length) const {
        sink.put(sink.context, source, text, length);
    }
    void Put(TextSource source, const char* text) const { Put(source, text, strlen(text)); }
    int32_t Width(TextSource source, const char* text, size_t length) const {
        return sink.width(sink.context, source, text, length);
    }
    int32_t Width(TextSource source, const char* text) const { return Width(source, text, strlen(text)); }
};

// One line of the report: what it names, then the path (shortened to fit) and the reason in
// brackets where it has one, or the reason alone where it has no path.
void PutLine(const Line& out, const char* what, const char* path, TextSource reasonSource,
             const char* reason) {
    out.Put(TextProgram, what);
    out.Put(TextProgram, "：");
    if (!path[0]) {
        out.Put(reasonSource, reason);
        return;
    }
    size_t length = strlen(path);
    CharacterSize size = out.sink.characterSize;
    int32_t fixed = out.Width(TextProgram, what) + out.Width(TextProgram, "：") +
                    (reason ? out.Width(TextProgram, "（）") + out.Width(reasonSource, reason) : 0);
    Shortened kept = {length, length};
    if (fixed + out.Width(TextSystem, path, length) > out.sink.limit) {
        // The most of the path that fits, found by halving: a wider part never measures narrower.
        int32_t ellipsis = out.Width(TextProgram, Ellipsis);
        size_t low = 0, high = length;
        while (high - low > 1) {
            size_t keep = (low + high) / 2;
            Shortened cut = KeepOf(path, length, keep, size);
            bool fits = fixed + ellipsis + out.Width(TextSystem, path, cut.head) +
                            out.Width(TextSystem, path + cut.tail, length - cut.tail) <=
                        out.sink.limit;
            (fits ? low : high) = keep;
        }
        kept = KeepOf(path, length, low, size);
    }
    out.Put(TextSystem, path, kept.head);
    if (kept.head < kept.tail) {
        out.Put(TextProgram, Ellipsis);
        out.Put(TextSystem, path + kept.tail, length - kept.tail);
    }
    if (!reason) return;
    out.Put(TextProgram, "（");
    out.Put(reasonSource, reason);
    out.Put(TextProgram, "）");
}

// A failed step's line, with the reason the cause gives where it says more
// than the system does.
void PutStepLine(const Line& out, const StepFailure& failure) {
    char code[32];
    TextSource reasonSource = TextProgram;
    const char* reason = CauseText(failure.outcome.cause);
    if (!reason && failure.systemMessage && failure.systemMessage[0]) {
        reason = failure.systemMessage;
        reasonSource = TextWords;
    }
    if (!reason) {
        // The system has no words for it: its code, an HRESULT in hex as the system writes those.
        TextBuilder text = StartText(code, sizeof code);
        PutText(&text, "错误代码 ");
        if (failure.outcome.error >> 31)
            PutHex(&text, failure.outcome.error);
        else
            PutDecimal(&text, failure.outcome.error);
        reason = code;
    }
    PutLine(out, failure.step, failure.path, reasonSource, reason);
}

}  // namespace

void BuildInstallReport(const StepFailure* failures, size_t count, const char* ownFile,
                        const ReportSink& sink) {
    const Line out = {sink};
    out.Put(TextProgram, "以下步骤未能完成：");
    bool refused = false, declined = false, notStarted = false;
    for (size_t i = 0; i < count; i++) {
        out.Put(TextProgram, "\r\n");
        PutStepLine(out, failures[i]);
        refused |= failures[i].outcome.cause == CauseFolderRefused;
        declined |= failures[i].outcome.cause == CauseElevationDeclined;
        notStarted |= failures[i].outcome.cause == CauseElevationNotStarted;
    }
    // Not under a step, as if that step had tried to write it.
    if (ownFile[0]) {
        out.Put(TextProgram, "\r\n");
        PutLine(out, "安装程序文件", ownFile, TextProgram, nullptr);
    }
    auto putHint = [&](bool wanted, const char* hint) {
        if (!wanted) return;
        out.Put(TextProgram, "\r\n");
        out.Put(TextProgram, hint);
    };
    putHint(declined, PromptHint);
    putHint(notStarted, LocalCopyHint);
    putHint(refused, AdministratorHint);
}

void WriteDisplayPath(const char* path, CharacterSize size, char* out) {
    char* at = out;
    bool afterSeparator = false;
    size_t length = strlen(path);
    for (size_t i = 0, next; i < length; i = next) {
        next = NextCharacter(path, i, length, size);
        // A lead byte is never a separator: lead bytes are 0x81 and up.
        if (path[i] == '/' || path[i] == '\\') {
            // The two that begin a network path stay two.
            if (!afterSeparator || at - out == 1) *at++ = '\\';
            afterSeparator = true;
            continue;
        }
        memcpy(at, path + i, next - i);
        at += next - i;
        afterSeparator = false;
    }
    *at = 0;
}
