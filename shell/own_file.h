// The installer's own file as it lies on disk, every byte of it checked
// against the seal the build gave it (shell/file_seal.h).
#pragma once

// False when the file cannot be read whole or does not hold its seal.
bool OwnFileIntact();
