#include "batch/self_test.h"

#include "batch/output_lines.h"

namespace batch {

// Not built yet: says so, touches nothing.
int self_test(const OperationSettings& settings) {
    write_fault_line(settings, "--self-test is not built yet; nothing was checked");
    return FAULT_STATUS;
}

}  // namespace batch
