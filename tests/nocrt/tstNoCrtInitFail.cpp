// A program whose status initialiser fails: the start-up must end it with
// the initialiser's result before main and without running exit handlers.
#include <pryx/stream.h>

namespace
{

int tstFailingInit(void)
{
    return 42;
}

__attribute__((section(".CRT$XIU"), used)) int (*const g_pfnTstFailingInit)(void) = tstFailingInit;

} // namespace

int main(int cArgs, char **papszArgs)
{
    (void)cArgs;
    (void)papszArgs;
    RTStdOutPrintf("main ran\n");
    return 0;
}
