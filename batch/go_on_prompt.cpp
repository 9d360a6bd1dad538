/*
 * Puts the cost as a question and turns the typed line into a decision to go on or not.
 */
#include "batch/go_on_prompt.h"

#include "batch/typed_answer.h"

namespace batch {

GoOn ask_to_go_on(const std::string& cost) {
    put_question(cost + ". Go on? [y/N] ");
    const TypedAnswer answer = read_typed_answer();
    if (!answer.line) return {false, answer.ending_status};
    const std::string& typed = *answer.line;
    // The match is exact: "yEs" declines.
    const bool yes = typed == "y" || typed == "Y" || typed == "yes" || typed == "Yes" || typed == "YES";
    return {yes, 0};
}

}  // namespace batch
