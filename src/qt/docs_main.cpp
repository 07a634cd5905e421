// Build tool: zilvart's manual page, from its option table.
#include "arguments.h"

int main(int argc, char** argv) {
    return write_program_docs(argc, argv, "zilvart", desktop_options());
}
