// Each library's exports as the host calls them; one file per library.
#pragma once

#include <vector>

#include "host/export_table.h"

namespace host {

std::vector<KnownExport> plinthExports();
std::vector<KnownExport> tesselExports();
std::vector<KnownExport> lumeraExports();
std::vector<KnownExport> pictalExports();
std::vector<KnownExport> quilletExports();
std::vector<KnownExport> tabrinExports();
std::vector<KnownExport> vetrineExports();
std::vector<KnownExport> visperaExports();

}  // namespace host
