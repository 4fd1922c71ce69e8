#include "shell/carried/own_file.h"

#include <windows.h>
#include <stddef.h>
#include <string.h>

#include "shell/carried/file_seal.h"
#include "shell/process.h"
#include "shell/program_path.h"
#include "shell/scope.h"

namespace {

HANDLE held;  // the file opened at start-up, never closed

}  // namespace

// The image read whole, what the loader maps, whatever the payload's size.
uint32_t CheckOwnFile(SealedFile* sealed) {
    const ProgramPathTexts& path = ProgramPath();
    if (path.error) return path.error;
    // Held for the life of the process: the elevated run starts from this file.
    HANDLE file = CreateFileW(path.wide, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return GetLastError();
    held = file;
    LARGE_INTEGER size;
    if (!GetFileSizeEx(held, &size)) return GetLastError();
    if (size.HighPart) return ERROR_FILE_CORRUPT;
    static uint8_t headers[HeadersLimit];
    uint32_t headersSize = size.LowPart < HeadersLimit ? size.LowPart : HeadersLimit;
    if (uint32_t error = ReadOwnFile(0, headers, headersSize)) return error;
    if (!ReadSealedFile(headers, headersSize, size.LowPart, sealed)) return ERROR_FILE_CORRUPT;
    HeapBlock<uint8_t> image((uint8_t*)AllocateBlock(sealed->imageEnd));
    if (uint32_t error = ReadOwnFile(0, image, sealed->imageEnd)) return error;
    return ImageSeal(image, *sealed) == sealed->imageSeal ? 0 : ERROR_FILE_CORRUPT;
}

uint32_t ReadOwnFile(uint32_t at, uint8_t* bytes, uint32_t size) {
    // At an offset of its own: the held file has no position that others share.
    OVERLAPPED place = {};
    place.Offset = at;
    DWORD got = 0;
    if (!ReadFile(held, bytes, size, &got, &place)) return GetLastError();
    return got == size ? 0 : ERROR_HANDLE_EOF;
}

uint32_t OwnFilePath(wchar_t (&path)[MAX_PATH]) {
    // Room for a path of MAX_PATH with the longest prefix the final path
    // puts before it and PlainFinalPath takes away, "\\?\UNC\" for "\\".
    constexpr DWORD FinalUnits = MAX_PATH + 6;
    WCHAR final[FinalUnits];
    DWORD length = GetFinalPathNameByHandleW(held, final, FinalUnits, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length && length < FinalUnits) {
        PlainFinalPath(final);
        length = (DWORD)wcslen(final);
        if (length < MAX_PATH) {
            memcpy(path, final, (length + 1) * sizeof(WCHAR));
            return 0;
        }
    }
    // A volume with no drive letter (some encrypted containers, RAM disks,
    // cloud drives) gives the file no such path: the one it was started by.
    const ProgramPathTexts& started = ProgramPath();
    if (started.error) return started.error;
    memcpy(path, started.wide, sizeof path);
    return 0;
}

uint32_t OwnFileAt(const wchar_t* path) {
    // Attributes only, which no sharing refuses.
    KernelHandle file(CreateFileW(path, FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, 0, nullptr));
    BY_HANDLE_FILE_INFORMATION there, own;
    if (!file || !GetFileInformationByHandle(file, &there) || !GetFileInformationByHandle(held, &own))
        return GetLastError();
    // A file is its volume and its number there; the size and the count of
    // links between them are the same for one file asked twice.
    constexpr size_t from = offsetof(BY_HANDLE_FILE_INFORMATION, dwVolumeSerialNumber);
    static_assert(sizeof there - from == 24, "the volume, the size, the links and the number");
    return memcmp((const char*)&there + from, (const char*)&own + from, sizeof there - from)
               ? ERROR_FILE_INVALID
               : 0;
}
