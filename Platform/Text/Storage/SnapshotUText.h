#pragma once

#include "TextSnapshot.h"

#include <unicode/utext.h>

namespace Platform {

// An ICU UText over a snapshot, chunk by chunk, without a contiguous copy: what
// ICU regular expressions and break iterators read. Native indexes are the
// snapshot's UTF-16 offsets. The UText keeps its own O(1) copy of the
// snapshot, so it stays valid whatever the storage does meanwhile; close it
// with utext_close. Shallow clones work, deep ones are refused (the text is
// read-only anyway).
UText* openSnapshotUText(UText* text, const TextSnapshot& snapshot, UErrorCode* status);

} // namespace Platform
