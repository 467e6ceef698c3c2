#include "QovoStubEnvironment.h"
#include "QovoStubHostArch.h"
#include "QovoStubMsi.h"
#include "QovoStubResources.h"

const RunEnvironment g_ProductEnvironment = { FindResourceData, GetHostArchitecture, InstallMsiPackage, nullptr };
