// The one table from module name to node class.
#pragma once

#include <memory>
#include <string_view>

#include "pipeline/node.h"

namespace qTarnel {

// Null for an unknown name.
std::unique_ptr<qtnINode> MakeNode(std::string_view module_name);

}  // namespace qTarnel
