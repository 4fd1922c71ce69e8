// The installer's own file as it lies on disk, checked against the seal the
// build gave it (shell/carried/file_seal.h), and held open from then on,
// sharing reads only: while the program runs, nobody writes, renames or
// deletes the file that was checked.
#pragma once
#include <stdint.h>

#include "shell/carried/file_seal.h"

// Opens and holds the file and checks its image, what the loader maps, and
// reads how it is sealed, for what follows the image (the payload's stored
// block, shell/carried/payload_stream.h): 0 when the image holds its seal, ERROR_FILE_CORRUPT
// when it does not or the file is of 4 GiB or more, which the build never
// makes and Windows starts no program of, else the system error that kept
// it from being read.
uint32_t CheckOwnFile(SealedFile* sealed);
// Reads size bytes of the held file from at: 0, ERROR_HANDLE_EOF where the
// file ends before, else the system's error.
uint32_t ReadOwnFile(uint32_t at, uint8_t* bytes, uint32_t size);

// The held file's path as the system names it now, without "\\?\" where
// the path allows (shell/program_path.h), in MAX_PATH units; where the
// system gives none that fits, the path it was started by, which may name
// another file by now (OwnFileAt tells): 0, or the system's error.
uint32_t OwnFilePath(wchar_t (&path)[260]);

// Whether the file at path is the held one: 0; the system's error finding
// it; ERROR_FILE_INVALID when another file stands there.
uint32_t OwnFileAt(const wchar_t* path);
