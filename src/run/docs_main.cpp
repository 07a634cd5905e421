// Build tool: zilvart-run's manual page and bash completion, from its option table.
#include "runner.h"

int main(int argc, char** argv) {
    const std::vector<OptionText> options = run_option_texts();
    return write_program_docs(argc, argv, "zilvart-run", options);
}
