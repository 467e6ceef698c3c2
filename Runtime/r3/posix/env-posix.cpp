// Environment variables of the host process (host builds only).
#include <pryx/env.h>
#include <pryx/err.h>

#include <stdlib.h>
#include <string.h>

int RTEnvGetEx(RTENV hEnv, const char *pszVar, char *pszValue, size_t cbValue, size_t *pcchActual)
{
    if (pcchActual)
        *pcchActual = 0;
    if (hEnv != RTENV_DEFAULT)
        return ERR_INVALID_HANDLE;
    if (!RT_VALID_PTR(pszVar) || (pszValue && !RT_VALID_PTR(pszValue)))
        return ERR_INVALID_POINTER;
    if (strchr(pszVar, '='))
        return ERR_ENV_INVALID_VAR_NAME;
    const char *pszFound = getenv(pszVar);
    if (!pszFound)
        return ERR_ENV_VAR_NOT_FOUND;
    size_t const cch = strlen(pszFound);
    if (pcchActual)
        *pcchActual = cch;
    if (!pszValue)
        return SUCCESS;
    if (cch >= cbValue)
        return ERR_BUFFER_OVERFLOW;
    memcpy(pszValue, pszFound, cch + 1);
    return SUCCESS;
}
