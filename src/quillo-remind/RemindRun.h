// quillo-remind's one overdue pass without a window: the program's folders, registers, quotas
// and mail account, the start-of-session recalculation when due, and the pass itself.
#pragma once

#include "RemindOptions.h"

#include <cstdio>

// Exit codes: 0 the pass ran (or was skipped for another sender), 1 some sending failed,
// 2 usage or settings error (one line on aErr).
int RunRemind(const TRemindOptions& aOptions, std::FILE* aOut, std::FILE* aErr);
