// Environment variables. Names and values are UTF-8.
#pragma once

#include <pryx/types.h>

// Handle of an environment; the process environment is the only one.
typedef uintptr_t RTENV;
inline constexpr RTENV RTENV_DEFAULT = ~(RTENV)0;

// Reads the variable pszVar of hEnv (RTENV_DEFAULT, else ERR_INVALID_HANDLE).
// The value is stored, terminated, in pszValue, a buffer of cbValue bytes;
// pszValue may be null to ask only for the length. *pcchActual (optional)
// receives the value's length in bytes without the terminator, also with
// ERR_BUFFER_OVERFLOW. A defined variable may be empty.
// Failure: ERR_ENV_VAR_NOT_FOUND when it is not defined, ERR_ENV_INVALID_VAR_NAME
// for a name containing '=', ERR_BUFFER_OVERFLOW when the value does not fit
// (pszValue unchanged), ERR_NO_TMP_MEMORY, conversion statuses, or the
// converted host error.
int RTEnvGetEx(RTENV hEnv, const char *pszVar, char *pszValue, size_t cbValue, size_t *pcchActual);
