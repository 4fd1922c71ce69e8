// Reading the process's command line, as the system writes it: the
// program's own name first (quoted when it holds a space), then arguments.
#pragma once

// Whether the only argument after the program's name is exactly argument;
// spaces and tabs around it do not count.
bool OnlyArgumentIs(const wchar_t* commandLine, const wchar_t* argument);
