// quillo-doc inx: look inside an indexed (".inx") document: its tree, one key, its script.
#pragma once

#include "DocTool.h"

#include <optional>

// args start after "inx". Nothing when they are not a command of inx: the caller then prints
// the usage.
std::optional<DocToolResult> RunInxTool(const QStringList& args);
