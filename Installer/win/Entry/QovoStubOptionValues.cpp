// The installer's options take nothing or a string, so its option parser
// needs no number, address or boolean converter.
#include <pryx/getopt.h>

extern const RTOPTVALUECONVERTER g_RTGetOptValueConverter = {RTGetOptConvertString};
