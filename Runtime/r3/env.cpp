// Environment variables: the argument checks that every back end shares.
#include <pryx/env.h>
#include <pryx/err.h>

#include "internal/env.h"

// Checks handle, pointers and name in that order before calling the back end; a null pszValue is
// accepted. The length is zeroed first, so these failures report 0.
int RTEnvGetEx(RTENV hEnv, const char *pszVar, char *pszValue, size_t cbValue, size_t *pcchActual)
{
    if (pcchActual)
        *pcchActual = 0;
    if (hEnv != RTENV_DEFAULT)
        return ERR_INVALID_HANDLE;
    if (!RT_VALID_PTR(pszVar) || (pszValue && !RT_VALID_PTR(pszValue)))
        return ERR_INVALID_POINTER;
    if (__builtin_strchr(pszVar, '='))
        return ERR_ENV_INVALID_VAR_NAME;
    // Gives the back end a place for the length when the caller wants none.
    size_t cchIgnored = 0;
    return rtEnvGetNative(pszVar, pszValue, cbValue, pcchActual ? pcchActual : &cchIgnored);
}
