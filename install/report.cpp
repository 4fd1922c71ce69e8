#include "install/report.h"

#include <string.h>

#include "shell/text_out.h"

namespace {

constexpr char Ellipsis[] = "…";
constexpr char AdminHint[] = "\r\n请右键单击安装程序，选择“以管理员身份运行”后重试。";

// The texts are GBK: a lead byte and the byte after it are one character.
bool IsLeadByte(char c) { return (unsigned char)c >= 0x81 && (unsigned char)c <= 0xFE; }

// The character boundary at or below at, or at or above it.
size_t Boundary(const char* text, size_t length, size_t at, bool up) {
    size_t i = 0;
    while (i < length) {
        size_t next = i + (IsLeadByte(text[i]) && i + 1 < length ? 2 : 1);
        if (next > at) return up && i < at ? next : i;
        i = next;
    }
    return length;
}

// A path with its middle left out: the bytes before head and from tail on.
struct Shortened {
    size_t head, tail;
};

Shortened KeepOf(const char* path, size_t length, size_t keep) {
    size_t head = Boundary(path, length, keep / 2, false);
    return {head, Boundary(path, length, length - (keep - head), true)};
}

// The reason shown after the path: the cause where it says more than the system does.
const char* CauseText(FailureCause cause) {
    switch (cause) {
    case ReadOnlyTarget: return "该文件为只读文件";
    case HiddenTarget: return "该文件为隐藏或系统文件";
    case FolderInTheWay: return "此处已有同名文件夹";
    case DesktopUnknown: return "无法确定桌面文件夹";
    case ProgramsUnknown: return "无法确定开始菜单程序文件夹";
    case SystemError:
    case FolderRefused: break;
    }
    return nullptr;
}

// One line of the report: the step, then the path (shortened to fit) and the reason in brackets,
// or the reason alone where the step has no path.
void PutLine(TextOut* out, const StepFailure& failure, const LineMeasure& measure) {
    char code[32];
    const char* reason = CauseText(failure.cause);
    if (!reason && failure.systemMessage && failure.systemMessage[0]) reason = failure.systemMessage;
    if (!reason) {
        // The system has no words for it: its code, an HRESULT in hex as the system writes those.
        TextOut text = StartText(code, sizeof code);
        PutText(&text, "错误代码 ");
        if (failure.error >> 31)
            PutHex(&text, failure.error);
        else
            PutDecimal(&text, failure.error);
        reason = code;
    }
    PutText(out, failure.step);
    PutText(out, "：");
    if (!failure.path[0]) {
        PutText(out, reason);
        return;
    }
    auto width = [&](const char* text, size_t length) {
        return measure.width(text, length, measure.context);
    };
    const char* path = failure.path;
    size_t length = strlen(path);
    int32_t fixed = width(failure.step, strlen(failure.step)) + width("：（）", strlen("：（）")) +
                    width(reason, strlen(reason));
    Shortened kept = {length, length};
    if (fixed + width(path, length) > measure.limit) {
        // The most of the path that fits, found by halving: a wider part never measures narrower.
        int32_t ellipsis = width(Ellipsis, strlen(Ellipsis));
        size_t low = 0, high = length;
        while (high - low > 1) {
            size_t keep = (low + high) / 2;
            Shortened cut = KeepOf(path, length, keep);
            bool fits =
                fixed + ellipsis + width(path, cut.head) + width(path + cut.tail, length - cut.tail) <=
                measure.limit;
            (fits ? low : high) = keep;
        }
        kept = KeepOf(path, length, low);
    }
    PutBytes(out, path, kept.head);
    if (kept.head < kept.tail) PutText(out, Ellipsis);
    PutText(out, path + kept.tail);
    PutText(out, "（");
    PutText(out, reason);
    PutText(out, "）");
}

}  // namespace

size_t BuildInstallReport(char* buffer, size_t capacity, const StepFailure* failures, size_t count,
                          const LineMeasure& measure) {
    TextOut out = StartText(buffer, capacity);
    PutText(&out, "以下步骤未能完成：");
    bool folderRefused = false;
    for (size_t i = 0; i < count; i++) {
        PutText(&out, "\r\n");
        PutLine(&out, failures[i], measure);
        folderRefused |= failures[i].cause == FolderRefused;
    }
    if (folderRefused) PutText(&out, AdminHint);
    return out.length;
}
