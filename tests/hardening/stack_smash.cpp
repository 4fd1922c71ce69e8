// Overruns a local buffer by its argument's length, as the installer's own
// code is built; a long argument must end the process in the guard's trap
// before the smashed return address is used.
#include <windows.h>
#include <string.h>

namespace {

__attribute__((noinline)) size_t CopyName(const char* name) {
    char copy[8];
    strcpy(copy, name);
    return strlen(copy);
}

}  // namespace

int main(int argc, char** argv) {
    // No crash dialog or debugger: the test reads the exit code.
    SetErrorMode(SEM_NOGPFAULTERRORBOX);
    return argc == 2 && CopyName(argv[1]) ? 0 : 2;
}
