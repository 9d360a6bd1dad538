// The three standard descriptors as the program was started with them.
#pragma once

namespace platform {

struct ClosedStandardDescriptors {
    bool input = false;
    bool output = false;
    bool error = false;
};

// A standard descriptor that the program was started without (earom >&-) is
// given /dev/null at the first call, before anything else is opened: a file
// opened later would otherwise take its number, and the program's output
// would go into the chip image, the trace, a backup being written or the
// printer-port device. Every call returns which of them were closed, so that
// writing to them can still fail as writing to a closed descriptor does.
ClosedStandardDescriptors occupy_closed_standard_descriptors();

}  // namespace platform
