// The executable's own resources.
#pragma once

#include <pryx/types.h>

// Finds the RT_RCDATA resource pszName of the executable. On success *ppvData
// points at its bytes (valid until the process ends, never freed) and
// *pcbData, when asked for, holds its size. Shows nothing; returns
// ERR_INVALID_PARAMETER without a name, the UTF-16 conversion's status,
// ERR_GENERAL_FAILURE when it is missing or cannot be loaded, ERR_NO_DATA
// when it is empty.
int FindResourceData(const char *pszName, const void **ppvData, size_t *pcbData);
