// The option nearest to an argument the command line refused, for the hint
// after the syntax error.
#pragma once

#include <pryx/getopt.h>

// The entry of the option table paOptions (cOptions entries) whose text is
// nearest to pszArg up to its first '=' or ':' (fewest letters to change,
// add or remove, ASCII case ignored), or null when pszArg does not start
// like an option ('-' or '/'), is longer than any option could be, or needs
// more than 3 changes.
PCRTOPTDEF FindNearestOption(const char *pszArg, PCRTOPTDEF paOptions, size_t cOptions);
