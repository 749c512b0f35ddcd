// Writes files on a worker thread, so that saving a large document does not hold up the
// window: the caller prepares the bytes, one worker replaces each file atomically, in order.
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

namespace quillo {

// Queues aBytes to replace the file aPath atomically. A write of the same file still waiting
// in the queue is dropped: these bytes are newer. A failed write goes to the log (on the
// thread that next queues or waits, or on the application's thread) and leaves the old file
// whole.
void WriteInBackground(const QString& aPath, QByteArray aBytes);
// The same with the bytes made on the worker by aProduce, which must only read data of its
// own (implicitly shared copies are fine): the window need not even encode the text.
void WriteInBackground(const QString& aPath, std::function<QByteArray()> aProduce);

// Waits until the queued writes of aPath, or every queued write when aPath is empty, are on
// disk. Reading a file through ReadFileBytes waits for its writes first. False when the latest
// write of aPath (of any file, for an empty aPath) failed: its save did not happen.
bool WaitForBackgroundWrites(const QString& aPath = {});

}  // namespace quillo
