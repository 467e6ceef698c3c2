// A reference of the installer's command line: the documented table of 36
// option forms and the forms added after them (the silent switches of
// other installers, --log-file, --hide-prop, the Windows Installer's
// switches in any case), walked by the reference parser
// (model-getopt.h), and the
// settings each result makes: flags, counters, paths set or reset, a
// silent switch taken as an option's value refused, and the
// MSI parameter text with its spaces, its properties (a value with a blank
// or a double quote in quotes, its double quotes doubled) and its limit of
// 4095 characters. Making a path absolute is the path code's business: the
// caller passes that conversion in.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "model-getopt.h"

inline constexpr RTOPTDEF g_aModelCmdLineOptions[] = {
    {"--extract", 'x', RTOPT_REQ_NOTHING},         {"-extract", 'x', RTOPT_REQ_NOTHING},
    {"/extract", 'x', RTOPT_REQ_NOTHING},          {"--silent", 's', RTOPT_REQ_NOTHING},
    {"-silent", 's', RTOPT_REQ_NOTHING},           {"/silent", 's', RTOPT_REQ_NOTHING},
    {"--no-silent-cert", 'c', RTOPT_REQ_NOTHING},  {"-no-silent-cert", 'c', RTOPT_REQ_NOTHING},
    {"/no-silent-cert", 'c', RTOPT_REQ_NOTHING},   {"--no-install-timestamp-ca", 't', RTOPT_REQ_NOTHING},
    {"--force-install-timestamp-ca", 'T', RTOPT_REQ_NOTHING},
    {"--logging", 'l', RTOPT_REQ_NOTHING},         {"-logging", 'l', RTOPT_REQ_NOTHING},
    {"--msi-log-file", 1000, RTOPT_REQ_STRING},    {"-msilogfile", 1000, RTOPT_REQ_STRING},
    {"/logging", 'l', RTOPT_REQ_NOTHING},          {"--path", 'p', RTOPT_REQ_STRING},
    {"-path", 'p', RTOPT_REQ_STRING},              {"/path", 'p', RTOPT_REQ_STRING},
    {"--msiparams", 'm', RTOPT_REQ_STRING},        {"-msiparams", 'm', RTOPT_REQ_STRING},
    {"--msi-prop", 'P', RTOPT_REQ_STRING},         {"--reinstall", 'f', RTOPT_REQ_NOTHING},
    {"-reinstall", 'f', RTOPT_REQ_NOTHING},        {"/reinstall", 'f', RTOPT_REQ_NOTHING},
    {"--ignore-reboot", 'r', RTOPT_REQ_NOTHING},   {"--verbose", 'v', RTOPT_REQ_NOTHING},
    {"-verbose", 'v', RTOPT_REQ_NOTHING},          {"/verbose", 'v', RTOPT_REQ_NOTHING},
    {"--version", 'V', RTOPT_REQ_NOTHING},         {"-version", 'V', RTOPT_REQ_NOTHING},
    {"/version", 'V', RTOPT_REQ_NOTHING},          {"--help", 'h', RTOPT_REQ_NOTHING},
    {"-help", 'h', RTOPT_REQ_NOTHING},             {"/help", 'h', RTOPT_REQ_NOTHING},
    {"/?", 'h', RTOPT_REQ_NOTHING},
    {"/quiet", 's', RTOPT_REQ_NOTHING | RTOPT_FLAG_ICASE}, {"/q", 's', RTOPT_REQ_NOTHING | RTOPT_FLAG_ICASE},
    {"/S", 's', RTOPT_REQ_NOTHING | RTOPT_FLAG_ICASE},     {"--quiet", 's', RTOPT_REQ_NOTHING},
    {"--log-file", 1001, RTOPT_REQ_STRING},        {"/log-file", 1001, RTOPT_REQ_STRING | RTOPT_FLAG_ICASE},
    {"--hide-prop", 1002, RTOPT_REQ_STRING},       {"/hide-prop", 1002, RTOPT_REQ_STRING | RTOPT_FLAG_ICASE},
    {"/qn", 's', RTOPT_REQ_NOTHING | RTOPT_FLAG_ICASE},   {"--passive", 1003, RTOPT_REQ_NOTHING},
    {"/passive", 1003, RTOPT_REQ_NOTHING | RTOPT_FLAG_ICASE},
    {"/norestart", 1004, RTOPT_REQ_NOTHING | RTOPT_FLAG_ICASE},
    {"/log", 1001, RTOPT_REQ_STRING | RTOPT_FLAG_ICASE},  {"/l*v", 1000, RTOPT_REQ_STRING | RTOPT_FLAG_ICASE},
    {"--msi-exit-codes", 1005, RTOPT_REQ_NOTHING}, {"/msi-exit-codes", 1005, RTOPT_REQ_NOTHING | RTOPT_FLAG_ICASE},
};

struct ModelCmdLine
{
    int rc = -1;        // -1: the run goes on; else the exit code; kModelUnchecked: open
    bool silent = false;
    bool passive = false;
    bool msiExitCodes = false;
    int32_t verbosity = 0;
    bool extractOnly = false;
    bool installCertificate = true;
    bool enableLogging = false;
    bool ignoreReboot = false;
    std::string extractionDir;
    std::string msiLogFile;
    std::string logFile;
    std::string msiParameters;
    std::string hiddenProperties;
};

inline bool ModelHasBlank(const std::string &s)
{
    return s.find_first_of(" \t\n\r") != std::string::npos;
}

// Appends with a space before every addition but the first; false when the
// text does not fit.
inline bool ModelAppendMsiParameter(ModelCmdLine &R, const std::string &sText)
{
    std::string const sNew = R.msiParameters + (R.msiParameters.empty() ? "" : " ") + sText;
    if (sNew.size() > 4095)
        return false;
    R.msiParameters = sNew;
    return true;
}

// Does the reference parser take sArg, alone on a command line, as the
// silent or the passive switch (anywhere in a group, before any error)?
inline bool ModelIsSilentSwitch(const std::string &sArg)
{
    std::vector<std::string> const args = {"", sArg};
    ModelGetOpt S = {&args, {0, 1}, g_aModelCmdLineOptions,
                     sizeof(g_aModelCmdLineOptions) / sizeof(g_aModelCmdLineOptions[0]), 0, 1};
    for (;;)
    {
        ModelOptValue V;
        int const ch = ModelGetOptNext(S, &V);
        if (ch == 's' || ch == 1003)
            return true;
        if (ch == 0 || ch < 0 || ch == kModelUnchecked)
            return false;
    }
}

// A silent or passive switch with a value attached ("/quiet=1").
inline bool ModelIsSwitchWithValue(const std::string &sArg)
{
    size_t const off = sArg.find_first_of("=:");
    return off != std::string::npos && ModelIsSilentSwitch(sArg.substr(0, off));
}

// pfnAbs: the absolute form of a path in a 4100-byte buffer, or false.
inline ModelCmdLine ModelParseCmdLine(const std::vector<std::string> &args,
                                      const std::function<bool(const std::string &, std::string *)> &pfnAbs)
{
    ModelCmdLine R;
    ModelGetOpt S = {&args, {}, g_aModelCmdLineOptions, sizeof(g_aModelCmdLineOptions) / sizeof(g_aModelCmdLineOptions[0]),
                     0, 1};
    for (int i = 0; i < (int)args.size(); i++)
        S.order.push_back(i);
    for (;;)
    {
        ModelOptValue V;
        int const ch = ModelGetOptNext(S, &V);
        if (ch == 0)
            return R;
        std::string const sValue = V.iStrArg >= 0 ? args[(size_t)V.iStrArg].substr(V.offStr) : std::string();
        // A silent switch as an option's value: a syntax error.
        if (ch > 0 && V.pDef && (V.pDef->fFlags & RTOPT_REQ_MASK) == RTOPT_REQ_STRING && ModelIsSilentSwitch(sValue))
            return R.rc = 2, R;
        switch (ch)
        {
            case 'x': R.extractOnly = true; break;
            case 's': R.silent = true; break;
            case 1003: R.passive = true; break;
            case 1004: break;
            case 1005: R.msiExitCodes = true; break;
            case 'c': R.installCertificate = false; break;
            case 't': case 'T': break;
            case 'l': R.enableLogging = true; break;
            case 1000:
            case 1001:
            case 'p':
            {
                std::string &sPath = ch == 'p' ? R.extractionDir : ch == 1000 ? R.msiLogFile : R.logFile;
                sPath.clear();
                if (!sValue.empty() && !pfnAbs(sValue, &sPath))
                    return R.rc = 2, R;
                break;
            }
            case 'm':
                if (!ModelAppendMsiParameter(R, sValue))
                    return R.rc = 2, R;
                break;
            case 'f':
                if (!ModelAppendMsiParameter(R, "REINSTALLMODE=vomus REINSTALL=ALL"))
                    return R.rc = 2, R;
                break;
            case 'P':
            {
                if (ModelHasBlank(sValue))
                    return R.rc = 2, R;
                ModelOptValue V2;
                if (ModelGetOptNextValue(S, RTOPT_REQ_STRING, &V2) != SUCCESS)
                    return R.rc = 2, R;
                std::string const sPropValue = args[(size_t)V2.iStrArg].substr(V2.offStr);
                if (ModelIsSilentSwitch(sPropValue))
                    return R.rc = 2, R;
                std::string sText = (R.msiParameters.empty() ? "" : " ") + sValue + "=";
                if (ModelHasBlank(sPropValue) || sPropValue.find('"') != std::string::npos)
                {
                    sText += '"';
                    for (char c : sPropValue)
                        sText += c == '"' ? std::string("\"\"") : std::string(1, c);
                    sText += '"';
                }
                else
                    sText += sPropValue;
                if (R.msiParameters.size() + sText.size() > 4095 || sText.size() < 2)
                    return R.rc = 2, R;
                R.msiParameters += sText;
                break;
            }
            case 1002:
            {
                if (sValue.empty() || ModelHasBlank(sValue) || sValue.find_first_of("=\"") != std::string::npos)
                    return R.rc = 2, R;
                std::string const sNew = R.hiddenProperties + (R.hiddenProperties.empty() ? "" : " ") + sValue;
                if (sNew.size() > 4095)
                    return R.rc = 2, R;
                R.hiddenProperties = sNew;
                break;
            }
            case 'r': R.ignoreReboot = true; break;
            case 'v': R.verbosity++; break;
            case 'V':
            case 'h':
                return R.rc = 0, R;
            case INF_GETOPT_NOT_OPTION:
                if (R.msiParameters.empty() || ModelIsSwitchWithValue(sValue) || !ModelAppendMsiParameter(R, sValue))
                    return R.rc = 2, R;
                break;
            default:
                return R.rc = 2, R;
        }
    }
}
