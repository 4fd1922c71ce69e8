// Small owners of Win32 resources: each releases what it holds when it goes
// out of scope, so no path through a function can forget it. None copies.
// The GDI calls that release take a null handle as nothing to release, so
// their owners call them without looking first.
#pragma once
#include <windows.h>
#include <unknwn.h>

#include "shell/process.h"

// A window's DC from GetDC (nullptr: the screen's), released to that window.
class WindowDC {
public:
    explicit WindowDC(HWND window) : window_(window), dc_(GetDC(window)) {}
    ~WindowDC() { ReleaseDC(window_, dc_); }
    WindowDC(const WindowDC&) = delete;
    WindowDC& operator=(const WindowDC&) = delete;
    operator HDC() const { return dc_; }

private:
    HWND window_;
    HDC dc_;
};

// A memory DC compatible with another, deleted at the end.
class MemoryDC {
public:
    explicit MemoryDC(HDC like) : dc_(CreateCompatibleDC(like)) {}
    ~MemoryDC() { DeleteDC(dc_); }
    MemoryDC(const MemoryDC&) = delete;
    MemoryDC& operator=(const MemoryDC&) = delete;
    operator HDC() const { return dc_; }

private:
    HDC dc_;
};

// An object selected into a DC for the scope; the one it replaced goes back.
class Selection {
public:
    Selection(HDC dc, HGDIOBJ object) : dc_(dc), previous_(SelectObject(dc, object)) {}
    ~Selection() { SelectObject(dc_, previous_); }
    Selection(const Selection&) = delete;
    Selection& operator=(const Selection&) = delete;

private:
    HDC dc_;
    HGDIOBJ previous_;
};

// A GDI object (a font, a bitmap, a brush, a region), deleted at the end.
template <typename Handle>
class GdiObject {
public:
    explicit GdiObject(Handle object = nullptr) : object_(object) {}
    ~GdiObject() { DeleteObject(object_); }
    GdiObject(const GdiObject&) = delete;
    GdiObject& operator=(const GdiObject&) = delete;
    operator Handle() const { return object_; }

private:
    Handle object_;
};

// A window's paint, from BeginPaint to EndPaint at the end.
class Paint {
public:
    explicit Paint(HWND window) : window_(window), dc_(BeginPaint(window, &paint_)) {}
    ~Paint() { EndPaint(window_, &paint_); }
    Paint(const Paint&) = delete;
    Paint& operator=(const Paint&) = delete;
    operator HDC() const { return dc_; }
    const RECT& area() const { return paint_.rcPaint; }

private:
    HWND window_;
    PAINTSTRUCT paint_;
    HDC dc_;
};

// A kernel object's handle (a file, a file mapping, a token, a process),
// closed at the end. A call that made none gives nullptr or
// INVALID_HANDLE_VALUE: both hold none.
class KernelHandle {
public:
    explicit KernelHandle(HANDLE handle) : handle_(handle == INVALID_HANDLE_VALUE ? nullptr : handle) {}
    ~KernelHandle() {
        if (handle_) CloseHandle(handle_);
    }
    KernelHandle(const KernelHandle&) = delete;
    KernelHandle& operator=(const KernelHandle&) = delete;
    operator HANDLE() const { return handle_; }
    // Closes it now, for a caller that checks the result (a file's last
    // write may fail only there): false with the system's error set. Holds
    // none afterwards.
    bool Close() {
        HANDLE handle = handle_;
        handle_ = nullptr;
        return CloseHandle(handle);
    }

private:
    HANDLE handle_;
};

// A view of a file mapping, unmapped at the end.
class MappedView {
public:
    explicit MappedView(void* view) : view_(view) {}
    ~MappedView() {
        if (view_) UnmapViewOfFile(view_);
    }
    MappedView(const MappedView&) = delete;
    MappedView& operator=(const MappedView&) = delete;
    operator const uint8_t*() const { return (const uint8_t*)view_; }

private:
    void* view_;
};

// The process's environment block in UTF-16, freed at the end; nullptr when the
// system gave none.
class EnvironmentBlock {
public:
    EnvironmentBlock() : block_(GetEnvironmentStringsW()) {}
    ~EnvironmentBlock() {
        if (block_) FreeEnvironmentStringsW(block_);
    }
    EnvironmentBlock(const EnvironmentBlock&) = delete;
    EnvironmentBlock& operator=(const EnvironmentBlock&) = delete;
    operator const wchar_t*() const { return block_; }

private:
    wchar_t* block_;
};

// A COM interface pointer, released at the end; out() receives a new one.
template <typename Interface>
class ComPtr {
public:
    ComPtr() = default;
    ~ComPtr() {
        if (pointer_) pointer_->Release();
    }
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    Interface* operator->() const { return pointer_; }
    Interface* get() const { return pointer_; }
    Interface** out() { return &pointer_; }

private:
    Interface* pointer_ = nullptr;
};

// A block from the process heap (a text from JoinTexts, WidenText...,
// pixels), freed at the end.
template <typename Item>
class HeapBlock {
public:
    explicit HeapBlock(Item* block) : block_(block) {}
    ~HeapBlock() { ReleaseBlock(block_); }
    HeapBlock(const HeapBlock&) = delete;
    HeapBlock& operator=(const HeapBlock&) = delete;
    operator Item*() const { return block_; }

private:
    Item* block_;
};
