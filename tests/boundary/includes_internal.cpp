// Built only by the boundary test: a DOS program that reaches past the
// program API into the machine's internals must not compile.
#include "platform/console.h"
#include "platform/machine/machine.h"

int program_main(int, char**) { return 0; }
