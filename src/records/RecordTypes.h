// Small types the registers and the screens share: edit modes, search results, play states and the
// progress report of a save.
#pragma once

#include <functional>

enum TEditMode { modeIns, modeEdit, modeNone };
enum TEditModified { emModified, emNotModified };
enum TFindRes { frEncontrado, frNaoEncontrado, frNone };
enum TPlayStatus { plStoped, plPlaying, plPaused, plNone };

// Raised before each record is written: its index and the last index.
using TOnSave = std::function<void(int aIndex, int aMax)>;
using TOnPessSave = TOnSave;
