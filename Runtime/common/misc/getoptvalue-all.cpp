// The option parser converts values of every type unless a program names
// its own converter (see g_RTGetOptValueConverter). Nothing else lives in
// this unit, so that a program's own definition keeps it out of the link.
#include <pryx/getopt.h>

extern const RTOPTVALUECONVERTER g_RTGetOptValueConverter = {RTGetOptConvertAny};
