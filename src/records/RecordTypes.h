#pragma once

#include <functional>

// Shared definitions of the registers and the screens.
enum TEditMode { modeIns, modeEdit, modeNone };
enum TEditModified { emModified, emNotModified };
enum TFindRes { frEncontrado, frNaoEncontrado, frNone };
enum TPlayStatus { plStoped, plPlaying, plPaused, plNone };

// Raised before each record is written: its index and the last index.
using TOnSave = std::function<void(int aIndex, int aMax)>;
using TOnPessSave = TOnSave;
