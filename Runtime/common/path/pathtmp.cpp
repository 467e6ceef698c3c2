// The directory for temporary files, from the environment.
#include <pryx/env.h>
#include <pryx/err.h>
#include <pryx/path.h>

// The order is the priority: the first variable found decides.
static const char * const g_apszTmpVars[] = {"PRYX_TMPDIR", "TMP", "TEMP", "USERPROFILE"};

int RTPathTempDir(char *pszPath, size_t cbPath)
{
    for (const char *pszVar : g_apszTmpVars)
    {
        // Only a missing variable leads on to the next one; any other result, failures included,
        // is returned at once.
        int rc = RTEnvGetEx(RTENV_DEFAULT, pszVar, pszPath, cbPath, nullptr);
        if (rc != ERR_ENV_VAR_NOT_FOUND)
            return rc;
    }
    if (cbPath < sizeof("/tmp"))
        return ERR_BUFFER_OVERFLOW;
    __builtin_memcpy(pszPath, "/tmp", sizeof("/tmp"));
    return SUCCESS;
}
