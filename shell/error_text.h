// The text of the runtime error box.
#pragma once
#include <stddef.h>
#include <stdint.h>

// Writes the box text for a message and a code (0: no code) into out, cut to
// fit and always NUL-terminated; returns the length the whole text needs.
size_t BuildErrorText(char* out, size_t capacity, const char* message, int32_t code);

// "分配 N 字节内存失败!" for a refused request of size bytes.
void BuildAllocationMessage(char* out, size_t capacity, uint32_t size);

// The message when a handler names a window or control that is not there.
inline constexpr char MissingTarget[] = "指定窗口或窗口组件不存在或尚未载入";
