// Copying a file's access rules (its DACL) to another file. The security functions live in
// advapi32, which the DLL loads from System32 on first use instead of importing it, so that
// loading the DLL pulls in nothing beyond KERNEL32 and msvcrt.
#pragma once

#include <windows.h>

#include "base/outcome.h"

namespace quillmoor {

// Gives `to` the DACL of `from`, with `from`'s choice of inheriting its folder's rules. A file
// system without access rules (FAT) has no DACL to copy, which is success: the folder's rules
// then apply to both. `from` needs READ_CONTROL, `to` WRITE_DAC.
Status copy_access_rules(HANDLE from, HANDLE to);

}  // namespace quillmoor
