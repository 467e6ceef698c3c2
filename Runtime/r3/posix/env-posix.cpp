// Environment variables of the host process (host builds only).
#include <pryx/err.h>

#include "internal/env.h"

#include <stdlib.h>
#include <string.h>

int rtEnvGetNative(const char *pszVar, char *pszValue, size_t cbValue, size_t *pcchActual)
{
    const char *pszFound = getenv(pszVar);
    if (!pszFound)
        return ERR_ENV_VAR_NOT_FOUND;
    size_t const cch = strlen(pszFound);
    *pcchActual = cch;
    // A null buffer asks for the length alone, which leaves out the terminator.
    if (!pszValue)
        return SUCCESS;
    // Five characters need cbValue of 6; on overflow *pcchActual already holds the length.
    if (cch >= cbValue)
        return ERR_BUFFER_OVERFLOW;
    memcpy(pszValue, pszFound, cch + 1);
    return SUCCESS;
}
