#include <pryx/getopt.h>
#include <pryx/err.h>
#include <pryx/message.h>

// Kept apart from the parser so that parsing alone does not pull the stream
// and message layer into a program.
int RTGetOptReportError(int ch, PCRTOPTVALUE pValue)
{
    if (ch == INF_GETOPT_NOT_OPTION)
        RTMsgPrintError("Invalid parameter: %s", pValue->psz);
    else if (ch > 0)
    {
        if (ch >= 33 && ch <= 126)
            RTMsgPrintError("Unhandled option: -%c", ch);
        else
            RTMsgPrintError("Unhandled option: %i (%#x)", ch, ch);
    }
    else if (ch == ERR_GETOPT_UNKNOWN_OPTION)
        RTMsgPrintError("Unknown option: '%s'", pValue->psz);
    else if (ch == ERR_GETOPT_INVALID_ARGUMENT_FORMAT && pValue->pDef)
        RTMsgPrintError("The value given '%s' has an invalid format.", pValue->BadValue.pszValue);
    else if (pValue->pDef)
        RTMsgPrintError("%s: %Rrs\n", pValue->pDef->pszLong, ch);
    else
        RTMsgPrintError("%Rrs\n", ch);
    return RTEXITCODE_SYNTAX;
}
