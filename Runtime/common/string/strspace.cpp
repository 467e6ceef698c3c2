/*
 * Advances past spaces and the characters from tab through carriage return.
 */
#include <pryx/string.h>

const char *RTStrSkipSpace(const char *psz)
{
    while (*psz == ' ' || (*psz >= '\t' && *psz <= '\r'))
        psz++;
    return psz;
}
