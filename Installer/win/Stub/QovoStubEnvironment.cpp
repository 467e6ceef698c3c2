/*
 * Binds the run sequence to the real resources, host and Windows Installer.
 */
#include "QovoStubEnvironment.h"
#include "QovoStubMsi.h"
#include "QovoStubPackages.h"

const RunEnvironment g_ProductEnvironment = { FindResourceData, GetHostArchitecture, InstallMsiPackage };
