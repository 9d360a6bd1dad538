// Why a device could not be had: the call that failed and its error number.
#pragma once

namespace platform {

struct DeviceFailure {
    const char* call = "";  // "open", "PPCLAIM", "ioperm", "setresuid", ...
    int error = 0;          // the errno value; 0 when the call itself says it all
};

}  // namespace platform
