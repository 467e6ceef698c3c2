// The environment back end beneath RTEnvGetEx, which checks the arguments.
#pragma once

#include <pryx/types.h>

// Reads the process variable pszVar (valid, without '=') into pszValue (null:
// only the length; else cbValue bytes, terminator included). *pcchActual
// (never null) receives the value's length in bytes without the terminator,
// also with ERR_BUFFER_OVERFLOW. Results as RTEnvGetEx documents them.
int rtEnvGetNative(const char *pszVar, char *pszValue, size_t cbValue, size_t *pcchActual);
