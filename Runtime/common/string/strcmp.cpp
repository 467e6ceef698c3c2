/*
 * Compares two strings by unsigned byte value, so bytes from 0x80 up sort after ASCII; null sorts
 * before any string.
 */
#include <pryx/string.h>

int RTStrCompare(const char *psz1, const char *psz2)
{
    if (psz1 == psz2)
        return 0;
    if (!psz1)
        return -1;
    if (!psz2)
        return 1;
    const unsigned char *pb1 = (const unsigned char *)psz1;
    const unsigned char *pb2 = (const unsigned char *)psz2;
    while (*pb1 == *pb2 && *pb1)
    {
        pb1++;
        pb2++;
    }
    return (int)*pb1 - (int)*pb2;
}
