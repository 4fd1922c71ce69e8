// The stack protector's guard and its failure, here because the installer
// starts without the C runtime, whose constructor would seed libssp's guard.
// A terminator canary: its NUL, LF and 0xFF stop the string copies that
// overrun. Constant, so it sits in read-only data and no write can change it.
#include <stdint.h>

extern "C" {

// NOLINTBEGIN(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp): the compiler's names
extern const uintptr_t __stack_chk_guard = 0xFF0A0000u;

// A smashed stack ends the process at once; nothing of it may run further.
[[noreturn]] void __stack_chk_fail() { __builtin_trap(); }
// NOLINTEND(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
}
