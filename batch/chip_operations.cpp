#include "batch/chip_operations.h"

#include "batch/output_lines.h"

namespace batch {

int read_chip(const OperationSettings& settings, const std::string&) {
    write_fault_line(settings, "--read is not built yet");
    return FAULT_STATUS;
}
int write_chip(const OperationSettings& settings, const std::string&) {
    write_fault_line(settings, "--write is not built yet");
    return FAULT_STATUS;
}
int verify_chip(const OperationSettings& settings, const std::string&) {
    write_fault_line(settings, "--verify is not built yet");
    return FAULT_STATUS;
}
int blank_check(const OperationSettings& settings) {
    write_fault_line(settings, "--blank-check is not built yet");
    return FAULT_STATUS;
}
int fill_chip(const OperationSettings& settings, uint8_t) {
    write_fault_line(settings, "--fill is not built yet");
    return FAULT_STATUS;
}

}  // namespace batch
