// The stub's option table: the 36 forms of its own options, in the order the
// parser tries them, then the forms added after them (the silent switches
// of other installers, the installer's own log, hidden properties, the
// Windows Installer's switches). The command line parses
// with it, and the option parser's tests run over the first 36.
#pragma once

#include <pryx/getopt.h>

// The id of --msi-log-file, which has no one-letter form.
inline constexpr int QOVO_OPT_MSI_LOG_FILE = 1000;
// The id of --log-file, the installer's own log.
inline constexpr int QOVO_OPT_LOG_FILE = 1001;
// The id of --hide-prop, a property whose value the own log does not show.
inline constexpr int QOVO_OPT_HIDE_PROP = 1002;
// The id of --passive: progress only, nothing asked.
inline constexpr int QOVO_OPT_PASSIVE = 1003;
// The id of /norestart, accepted for the habit; the installer never
// restarts Windows itself.
inline constexpr int QOVO_OPT_NO_RESTART = 1004;
// The id of --msi-exit-codes: the Windows Installer's own codes as exit codes.
inline constexpr int QOVO_OPT_MSI_EXIT_CODES = 1005;
// The forms added for other installers' habits match in any ASCII case.
inline constexpr uint32_t QOVO_OPT_ANY_CASE = RTOPT_FLAG_ICASE;

inline constexpr RTOPTDEF g_aQovoOptions[] = {
    { "--extract", 'x', RTOPT_REQ_NOTHING },
    { "-extract", 'x', RTOPT_REQ_NOTHING },
    { "/extract", 'x', RTOPT_REQ_NOTHING },
    { "--silent", 's', RTOPT_REQ_NOTHING },
    { "-silent", 's', RTOPT_REQ_NOTHING },
    { "/silent", 's', RTOPT_REQ_NOTHING },
    { "--no-silent-cert", 'c', RTOPT_REQ_NOTHING },
    { "-no-silent-cert", 'c', RTOPT_REQ_NOTHING },
    { "/no-silent-cert", 'c', RTOPT_REQ_NOTHING },
    { "--no-install-timestamp-ca", 't', RTOPT_REQ_NOTHING },
    { "--force-install-timestamp-ca", 'T', RTOPT_REQ_NOTHING },
    { "--logging", 'l', RTOPT_REQ_NOTHING },
    { "-logging", 'l', RTOPT_REQ_NOTHING },
    { "--msi-log-file", QOVO_OPT_MSI_LOG_FILE, RTOPT_REQ_STRING },
    { "-msilogfile", QOVO_OPT_MSI_LOG_FILE, RTOPT_REQ_STRING },
    { "/logging", 'l', RTOPT_REQ_NOTHING },
    { "--path", 'p', RTOPT_REQ_STRING },
    { "-path", 'p', RTOPT_REQ_STRING },
    { "/path", 'p', RTOPT_REQ_STRING },
    { "--msiparams", 'm', RTOPT_REQ_STRING },
    { "-msiparams", 'm', RTOPT_REQ_STRING },
    { "--msi-prop", 'P', RTOPT_REQ_STRING },
    { "--reinstall", 'f', RTOPT_REQ_NOTHING },
    { "-reinstall", 'f', RTOPT_REQ_NOTHING },
    { "/reinstall", 'f', RTOPT_REQ_NOTHING },
    { "--ignore-reboot", 'r', RTOPT_REQ_NOTHING },
    { "--verbose", 'v', RTOPT_REQ_NOTHING },
    { "-verbose", 'v', RTOPT_REQ_NOTHING },
    { "/verbose", 'v', RTOPT_REQ_NOTHING },
    { "--version", 'V', RTOPT_REQ_NOTHING },
    { "-version", 'V', RTOPT_REQ_NOTHING },
    { "/version", 'V', RTOPT_REQ_NOTHING },
    { "--help", 'h', RTOPT_REQ_NOTHING },
    { "-help", 'h', RTOPT_REQ_NOTHING },
    { "/help", 'h', RTOPT_REQ_NOTHING },
    { "/?", 'h', RTOPT_REQ_NOTHING },
    // The silent switches of the Windows Installer's bundles and of NSIS.
    { "/quiet", 's', RTOPT_REQ_NOTHING | QOVO_OPT_ANY_CASE },
    { "/q", 's', RTOPT_REQ_NOTHING | QOVO_OPT_ANY_CASE },
    { "/S", 's', RTOPT_REQ_NOTHING | QOVO_OPT_ANY_CASE },
    { "--quiet", 's', RTOPT_REQ_NOTHING },
    // The installer's own log.
    { "--log-file", QOVO_OPT_LOG_FILE, RTOPT_REQ_STRING },
    { "/log-file", QOVO_OPT_LOG_FILE, RTOPT_REQ_STRING | QOVO_OPT_ANY_CASE },
    // A property whose value stays out of the installer's own log.
    { "--hide-prop", QOVO_OPT_HIDE_PROP, RTOPT_REQ_STRING },
    { "/hide-prop", QOVO_OPT_HIDE_PROP, RTOPT_REQ_STRING | QOVO_OPT_ANY_CASE },
    // The switches administrators bring from the Windows Installer.
    { "/qn", 's', RTOPT_REQ_NOTHING | QOVO_OPT_ANY_CASE },
    { "--passive", QOVO_OPT_PASSIVE, RTOPT_REQ_NOTHING },
    { "/passive", QOVO_OPT_PASSIVE, RTOPT_REQ_NOTHING | QOVO_OPT_ANY_CASE },
    { "/norestart", QOVO_OPT_NO_RESTART, RTOPT_REQ_NOTHING | QOVO_OPT_ANY_CASE },
    { "/log", QOVO_OPT_LOG_FILE, RTOPT_REQ_STRING | QOVO_OPT_ANY_CASE },
    { "/l*v", QOVO_OPT_MSI_LOG_FILE, RTOPT_REQ_STRING | QOVO_OPT_ANY_CASE },
    { "--msi-exit-codes", QOVO_OPT_MSI_EXIT_CODES, RTOPT_REQ_NOTHING },
    { "/msi-exit-codes", QOVO_OPT_MSI_EXIT_CODES, RTOPT_REQ_NOTHING | QOVO_OPT_ANY_CASE },
};
inline constexpr size_t g_cQovoOptions = RT_ELEMENTS(g_aQovoOptions);
// 36 own forms + 16 added (5 silent switches, 3 forms of --log-file, 2 of
// --hide-prop, 2 of --passive, /norestart, /l*v, 2 of --msi-exit-codes).
inline constexpr size_t g_cQovoOwnOptions = 36;
static_assert(g_cQovoOptions == g_cQovoOwnOptions + 16);
