// A child process that ends with its parent: a bench's child must not go on
// writing its chip as an orphan once the parent that shows its lines and
// logs its chip is gone.
#pragma once

#include <sys/types.h>

namespace platform {

// Asks the kernel for SIGTERM when the parent dies, then sends it at once
// where the parent (parent, as the child knew it at fork) died before that:
// the child then ends as on any SIGTERM, through its normal way out, its
// port released. Call in the child after any change of identity: the kernel
// forgets the request when the identity changes.
void end_with_parent(pid_t parent);

}  // namespace platform
