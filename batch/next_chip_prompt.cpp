/*
 * Asks until the answer is clear: any other text repeats a shorter question instead of starting an
 * operation on whatever chip is in the socket.
 */
#include "batch/next_chip_prompt.h"

#include <string>

#include "batch/typed_answer.h"
#include "seam/exit_status.h"

namespace batch {

NextChip ask_for_next_chip(int chips_done) {
    put_question("chip " + std::to_string(chips_done) +
                 " done; insert the next chip and press Enter, or q and Enter to end ");
    for (;;) {
        const TypedAnswer answer = read_typed_answer();
        // No operation is running here, so the break key counts as a normal end.
        if (!answer.line) return {false, answer.ending_status == BREAK_KEY_STATUS ? 0 : answer.ending_status};
        if (answer.line->empty()) return {true, 0};
        if (*answer.line == "q" || *answer.line == "Q") return {false, 0};
        put_question("Enter alone for the next chip, or q and Enter to end ");
    }
}

}  // namespace batch
